// What the parts of native_steps share: the run's state record, the call of one native with
// its output line, and the records the Java side would make.
#ifndef TOVIZAF_NATIVE_STEPS_H
#define TOVIZAF_NATIVE_STEPS_H

#include <cstdio>
#include <string>
#include <type_traits>

#include "fake_jni.h"
#include "native_entry.h"

constexpr const char* kReport = "com/tesmar/tovizaf/ToviZafReport";

// The run's one state record.
struct Run {
    JNIEnv* env;
    jint session;
};
extern Run run;

// What the VM hands a native: object arguments as local references of the call's own.
template <typename T>
T asArgument(T value) {
    if constexpr (std::is_pointer_v<T> && std::is_convertible_v<T, jobject>)
        return static_cast<T>(fakeArgument(value));
    else
        return value;
}

// One native call in its frame, and its line: "label = answer", then what it threw and exc.
template <typename... A>
jint call(const std::string& label, const char* method, jobject exc, A... args) {
    fakeBeginNative();
    const jint answer = callNative(run.env, method, asArgument(args)...);
    const std::string thrown = fakeEndNative();
    std::printf("%s = %d\n", label.c_str(), static_cast<int>(answer));
    if (!thrown.empty()) std::printf("  throws %s\n", thrown.c_str());
    if (exc) std::printf("  exc %s\n", fakeDescribe(exc).c_str());
    std::fflush(stdout);
    return answer;
}

// A value as the Java side describes it: no reference yet, the value fields set.
struct Value {
    jbyte valueType;
    jlong valueLong;
    jint int1;
    jint int2;
    double valueDouble;
    const char* text;
};

#if defined(__MINGW32__)
#define NATIVE_STEPS_PRINTF(f, a) __attribute__((format(gnu_printf, f, a)))
#else
#define NATIVE_STEPS_PRINTF(f, a) __attribute__((format(printf, f, a)))
#endif
// A call's label, formatted.
std::string label(const char* format, ...) NATIVE_STEPS_PRINTF(1, 2);
jobject newException();
jobject newReport();
// A report that names a reference.
jobject reportOf(jlong oop);
jobject valueReport(const Value& value);
// One value as a line: "  what value".
void show(const char* what, jobject value);
// Polls with _nbEnd until the result is ready or the execution failed; answers the result's
// report (null on failure), and sets *lastExc to the last poll's exception record.
jobject pollResult(jobject* lastExc);
// Executes a text and polls for its result; answers the result's reference (0 on failure) and,
// unless lastExc is null, sets it as pollResult does.
jlong executeAndPoll(const char* source, jobject* lastExc = nullptr);

// The parts, in the order they run.
void runStartUp();
void runValues();
void runContents(jlong stringOop);
void runOtherNatives();

#endif  // TOVIZAF_NATIVE_STEPS_H
