// Helpers of the tests that run the language in sessions through the natives: an execution
// run to its end and shown as text, and the changed objects a session hands out.
#ifndef TOVIZAF_TEST_SESSION_SUPPORT_H
#define TOVIZAF_TEST_SESSION_SUPPORT_H

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "harness.h"
#include "records.h"

namespace session_support {

using namespace harness;
using namespace records;

inline jint executeStr(jint session, jstring source, jobject exc) {
    return callNative(Java_com_tesmar_tovizaf_ToviZafInterface__1executeStr, session, source, exc);
}
inline jint nbEnd(jint session, jobject result, jobject exc) {
    return callNative(Java_com_tesmar_tovizaf_ToviZafInterface__1nbEnd, session, result, exc);
}

// Logs the session out in a frame of its own; answers the native's code.
inline jint logout(jint session) {
    jni()->PushLocalFrame(4);
    const jint code = callNative(Java_com_tesmar_tovizaf_ToviZafInterface__1logout, session, newException());
    jni()->PopLocalFrame(nullptr);
    return code;
}

// What an execution ended with: its result report's value as text, or the error.
struct Outcome {
    std::string shown;  // an integer, true, false, nil, a string's bytes; "error N: message"
    jlong oop = 0;
    ExceptionRecord error{};
};

inline std::string shownValue(jobject report) {
    switch (byteField(report, "valueType")) {
        case VT_NIL:
            return "nil";
        case VT_BOOLEAN:
            return longField(report, "valueLong") ? "true" : "false";
        case VT_INTEGER:
            return std::to_string(longField(report, "valueLong"));
        case VT_STRING: {
            std::vector<jbyte> bytes = bytesField(report, "valueBytes");
            return std::string(bytes.begin(), bytes.end());
        }
        default:
            return "an object";
    }
}

// Runs source in a session to its end, in a local frame of its own: the loops below run many.
inline Outcome run(jint session, const std::string& source) {
    jni()->PushLocalFrame(16);
    jobject exc = newException();
    jobject result = newReport();
    Outcome ran;
    jint code = executeStr(session, jstr(source.c_str()), exc);
    // Polled for as long as it answers "not ready": a commit waits for a lock at its polls.
    if (code == 0) {
        do {
            code = nbEnd(session, result, exc);
        } while (code == 1);
    }
    if (code < 0) {
        ran.error = readException(exc);
        ran.shown = "error " + std::to_string(ran.error.number) + ": " + ran.error.message;
    } else {
        ran.shown = shownValue(result);
        ran.oop = longField(result, "oop");
    }
    jni()->PopLocalFrame(nullptr);
    return ran;
}

inline std::string shown(jint session, const std::string& source) {
    return run(session, source).shown;
}

// The changed objects the session hands out now, all of them.
inline std::vector<jlong> changed(jint session) {
    jni()->PushLocalFrame(4);
    jlongArray oops = newLongs(64);
    const jint count =
        callNative(Java_com_tesmar_tovizaf_ToviZafInterface__1changedOops, session, oops, 64, newException());
    std::vector<jlong> all = longs(oops);
    jni()->PopLocalFrame(nullptr);
    EXPECT_GE(count, 0);
    all.resize(static_cast<size_t>(std::max(count, 0)));
    return all;
}

}  // namespace session_support

#endif  // TOVIZAF_TEST_SESSION_SUPPORT_H
