// Helpers of the execution natives' tests: a session with debug tracing, reports, and
// wrappers that log the client-library calls into the captured output, so that a trace and
// the calls it surrounds compare as one sequence of lines.
#ifndef TOVIZAF_TEST_EXEC_SUPPORT_H
#define TOVIZAF_TEST_EXEC_SUPPORT_H

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "harness.h"

namespace execsupport {

using namespace harness;

inline OopType intOop(int32_t value) {
    return static_cast<OopType>(value) * 4u + 3u;
}

// Starts with debug tracing and logs in; the trace of both is not kept. Answers the session.
inline jint startSession() {
    TraceCapture quiet;
    EXPECT_EQ(initialize(2), 32);
    jint session = login();
    EXPECT_GT(session, 0);
    quiet.text();
    return session;
}

// A report that already carries a reference.
inline jobject referenceReport(OopType oop) {
    jobject report = newReport();
    setByteField(report, "objType", 0);
    setLongField(report, "oop", static_cast<jlong>(oop));
    return report;
}

// A report that carries a value for getOop to convert.
inline jobject valueReport(jbyte valueType, jlong valueLong) {
    jobject report = newReport();
    setByteField(report, "objType", -1);
    setByteField(report, "valueType", valueType);
    setLongField(report, "valueLong", valueLong);
    return report;
}
constexpr jbyte VT_NONE = -1;
constexpr jbyte VT_INTEGER = 3;

inline jobjectArray reportArray(const std::vector<jobject>& reports) {
    jobjectArray array = newObjects(static_cast<jsize>(reports.size()));
    for (size_t i = 0; i < reports.size(); ++i) jni()->SetObjectArrayElement(array, static_cast<jsize>(i), reports[i]);
    return array;
}

inline std::string printed(OopType oop) {
    char text[1024];
    zafStandInPrintString(oop, text, sizeof text);
    return text;
}

// The printString of what the session's call in progress answers, polled for directly.
inline std::string resultOf(const char* source) {
    table().ZafStartExecuteText(source, 10);
    OopType* holder = nullptr;
    EXPECT_EQ(table().ZafPollResult(&holder), ZAF_RESULT_READY);
    return holder ? printed(*holder) : "<none>";
}

inline OopType oopOf(const char* source) {
    table().ZafStartExecuteText(source, 10);
    OopType* holder = nullptr;
    EXPECT_EQ(table().ZafPollResult(&holder), ZAF_RESULT_READY);
    return holder ? *holder : 0;
}

// The client-library calls the tests look at, logged as "[CALL] ..." lines.
inline void logCall(const std::string& line) {
    std::printf("[CALL] %s\n", line.c_str());
}

inline void loggedStartExecuteText(const char* source, OopType context) {
    logCall("ZafStartExecuteText('" + std::string(source) + "', " + std::to_string(context) + ")");
    original().ZafStartExecuteText(source, context);
}
inline void loggedStartExecuteOop(OopType source, OopType context) {
    logCall("ZafStartExecuteOop(" + std::to_string(source) + ", " + std::to_string(context) + ")");
    original().ZafStartExecuteOop(source, context);
}
inline void loggedStartPerform(OopType receiver, const char* selector, const OopType* args, int32_t count) {
    std::string line = "ZafStartPerform(" + std::to_string(receiver) + ", " + selector + ", [";
    for (int32_t i = 0; i < count; ++i) line += (i ? " " : "") + std::to_string(args[i]);
    logCall(line + "], " + std::to_string(count) + ")");
    original().ZafStartPerform(receiver, selector, args, count);
}
inline OopType loggedResume(OopType process, OopType replacement, int32_t flags, int32_t reserved) {
    OopType result = original().ZafResume(process, replacement, flags, reserved);
    logCall("ZafResume(" + std::to_string(process) + ", " + std::to_string(replacement) + ", " + std::to_string(flags) +
            ", " + std::to_string(reserved) + ") = " + std::to_string(result));
    return result;
}
inline OopType loggedNewObject(OopType cls) {
    OopType made = original().ZafNewObject(cls);
    logCall("ZafNewObject(" + std::to_string(cls) + ")");
    return made;
}
inline void loggedWriteBytes(OopType nil, OopType oop, int32_t index, const void* bytes, int32_t count) {
    logCall("ZafWriteBytes(" + std::to_string(nil) + ", " + std::to_string(index) + ", '" +
            std::string(static_cast<const char*>(bytes), static_cast<size_t>(count)) + "', " + std::to_string(count) +
            ")");
    original().ZafWriteBytes(nil, oop, index, bytes, count);
}
// Integers at or above this value fail to convert: the client library raises an error.
constexpr int32_t kRefusedInteger = 1000;
inline OopType loggedOopOfInt(int32_t value) {
    logCall("ZafOopOfInt(" + std::to_string(value) + ")");
    if (value >= kRefusedInteger) {
        zafStandInRaise(4777, "integer refused", 0, nullptr);
        return 10;
    }
    return original().ZafOopOfInt(value);
}

inline void logExecutionCalls() {
    table().ZafStartExecuteText = loggedStartExecuteText;
    table().ZafStartExecuteOop = loggedStartExecuteOop;
    table().ZafStartPerform = loggedStartPerform;
    table().ZafResume = loggedResume;
    table().ZafNewObject = loggedNewObject;
    table().ZafWriteBytes = loggedWriteBytes;
    table().ZafOopOfInt = loggedOopOfInt;
}

// A JNI reference's value is the VM's own: "jarg[i] = <value>" lines compare by their index,
// after checking that the value is a reference at all (a nonzero number).
inline std::vector<std::string> withJargValuesHidden(std::vector<std::string> lines) {
    static const std::string prefix = "[DEBUGC]     jarg[";
    for (std::string& line : lines) {
        size_t equals = line.find("] = ");
        if (line.compare(0, prefix.size(), prefix) != 0 || equals == std::string::npos) continue;
        std::string value = line.substr(equals + 4);
        bool number = !value.empty() && value.find_first_not_of("-0123456789") == std::string::npos;
        EXPECT_TRUE(number && value != "0") << line;
        line = line.substr(0, equals + 4) + "<ref>";
    }
    return lines;
}

inline std::vector<std::string> concat(std::initializer_list<std::vector<std::string>> parts) {
    std::vector<std::string> all;
    for (const auto& part : parts) all.insert(all.end(), part.begin(), part.end());
    return all;
}

// The error block and exits of an error that the client library handed over.
inline std::vector<std::string> pendingErrorLines(const ExceptionRecord& error, jint session) {
    std::vector<long> args(error.args.begin(), error.args.end());
    return concat({errorBlockLines(error.number, error.message, static_cast<long>(error.category),
                                   static_cast<long>(error.context), error.fatal ? 1 : 0, args),
                   {"[DEBUGC]     Session: " + std::to_string(session), "[DEBUGC]     Returning: -1"}});
}

inline std::vector<std::string> genericExitLines(const std::string& text) {
    return concat(
        {genericErrorLines(text), {"[DEBUGC]     Generic Error return: " + text, "[DEBUGC]     Returning: -1"}});
}

}  // namespace execsupport

#endif  // TOVIZAF_TEST_EXEC_SUPPORT_H
