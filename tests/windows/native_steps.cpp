// The bridge's natives run through the test's own JNI environment (fake_jni.h), one line per
// call with its answer, whatever it threw and the whole exception record, and every record it
// filled; the bridge's trace (debug level 2, on standard output) lies between them. Built for
// Linux and for 32-bit Windows from this source, the two runs must print the same lines.
//   native_steps BRIDGE-LIBRARY
// The program stops with a FAIL line when the environment meets a JNI call it does not
// implement or that a VM would flag, or a native does not clean up its stack.
#include <cstdio>
#include <string>
#include <type_traits>

#include "fake_jni.h"
#include "native_entry.h"

namespace {

constexpr FakeFieldDecl kReportFields[] = {{"oop", "J"},
                                           {"classOop", "J"},
                                           {"classHistoryOop", "J"},
                                           {"objType", "B"},
                                           {"namedSize", "I"},
                                           {"indexedSize", "J"},
                                           {"isCollection", "Z"},
                                           {"isString", "Z"},
                                           {"isDBString", "Z"},
                                           {"valueType", "B"},
                                           {"valueInt1", "I"},
                                           {"valueInt2", "I"},
                                           {"valueLong", "J"},
                                           {"valueDouble", "D"},
                                           {"valueBytes", "[B"},
                                           {"valueLongs", "[J"},
                                           {"valueString", "Ljava/lang/String;"}};
constexpr FakeFieldDecl kExceptionFields[] = {{"number", "I"},   {"message", "Ljava/lang/String;"},
                                              {"category", "J"}, {"context", "J"},
                                              {"fatal", "Z"},    {"argCount", "I"},
                                              {"args", "[J"}};
constexpr FakeFieldDecl kCacheStatsFields[] = {
    {"type", "I"}, {"name", "Ljava/lang/String;"}, {"pid", "J"}, {"sid", "J"}, {"stats32", "[I"}, {"stats64", "[J"}};
constexpr const char* kReport = "com/tesmar/tovizaf/ToviZafReport";
constexpr jint kNotReady = 1;
constexpr int kMostPolls = 100;

// The run's one state record.
struct Run {
    JNIEnv* env;
    jint session;
};
Run run;

jobject newException() {
    return fakeNewObject("com/tesmar/tovizaf/ToviZafException");
}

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

void show(const char* what, jobject value) {
    std::printf("  %s %s\n", what, fakeDescribe(value).c_str());
    std::fflush(stdout);
}

void startUp() {
    jlongArray special = fakeNewLongArray(16);
    call("_initialize(0, 'tovizaf wine', 64, 24, 2)", "_initialize", newException(), jint{0},
         fakeNewString("tovizaf wine"), jint{64}, jint{24}, jint{2}, special, newException());
    show("specialOops", special);
    jobjectArray holder = fakeNewObjectArray("java/lang/Object", 1);
    call("_zafVersion", "_zafVersion", nullptr, holder, newException());
    show("versionHolder", holder);
}

jint login(const char* user, const char* password) {
    jobject exc = newException();
    return call(std::string("_login('zafserver', 'netldi', '") + user + "', ****, null, null)", "_login", exc,
                fakeNewString("zafserver"), fakeNewString("netldi"), fakeNewString(user), fakeNewString(password),
                static_cast<jstring>(nullptr), static_cast<jstring>(nullptr), exc);
}

jobject newReport() {
    return fakeNewObject(kReport);
}

// Executes a text and polls for its result; answers the result's reference (0 on failure).
jlong executeAndPoll(const char* source) {
    jobject exc = newException();
    if (call(std::string("_executeStr('") + source + "')", "_executeStr", exc, run.session, fakeNewString(source),
             exc) < 0)
        return 0;
    jobject result = newReport();
    jint answer = kNotReady;
    for (int polls = 0; answer == kNotReady && polls < kMostPolls; ++polls) {
        exc = newException();
        answer = call("_nbEnd", "_nbEnd", exc, run.session, result, exc);
    }
    show("result", result);
    return answer < 0 ? 0 : fakeGetLong(result, "oop");
}

void setUp(jlong oop) {
    jobject report = newReport();
    fakeSetLong(report, "oop", oop);
    jobject exc = newException();
    call("_setup(" + std::to_string(static_cast<long long>(oop)) + ")", "_setup", exc, run.session, report, exc);
    show("report", report);
}

// Values: results of executions at the integer edges, doubles, texts and errors, then
// reports set up from references.
void runValues() {
    static const char* const kSources[] = {"3 + 4",
                                           "536870911",
                                           "536870911 + 1",
                                           "-536870912 - 1",
                                           "2147483647",
                                           "2147483647 + 1",
                                           "-2147483648 - 1",
                                           "4294967296 + 1",
                                           "9223372036854775807",
                                           "-9223372036854775807 - 1",
                                           "1.0e300 * 3",
                                           "2 sqrt",
                                           "-0.125",
                                           "'Zürich 東京 𝄞'",
                                           "$a",
                                           "#symbolic",
                                           "{1. 'two'. 3.5. nil. true}",
                                           "Object new",
                                           "3 / 0",
                                           "'abc' frobnicate",
                                           "1 +"};
    jlong oops[sizeof kSources / sizeof kSources[0]] = {};
    int count = 0;
    for (const char* source : kSources) oops[count++] = executeAndPoll(source);
    static const jlong kFixed[] = {10, 38, 6, 3, 7, -1};
    for (jlong oop : kFixed) setUp(oop);
    for (int i = 0; i < count; ++i)
        if (oops[i]) setUp(oops[i]);
}

// A report that names a reference.
jobject reportOf(jlong oop) {
    jobject report = newReport();
    fakeSetLong(report, "oop", oop);
    return report;
}

jint getBytes(jlong oop, jlong start, jint count) {
    jbyteArray bytes = fakeNewByteArray(std::string(static_cast<size_t>(count), '\0').data(), count);
    jobject exc = newException();
    const jint answer = call("_getBytes(" + std::to_string(static_cast<long long>(start)) + ", " +
                                 std::to_string(static_cast<int>(count)) + ")",
                             "_getBytes", exc, run.session, reportOf(oop), start, count, bytes, exc);
    show("bytes", bytes);
    return answer;
}

void putBytes(jlong oop, jlong start, const char* text) {
    const jint count = static_cast<jint>(std::string(text).size());
    jobject exc = newException();
    call("_putBytes(" + std::to_string(static_cast<long long>(start)) + ", '" + text + "')", "_putBytes", exc,
         run.session, reportOf(oop), start, count, fakeNewByteArray(text, count), exc);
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

jobject valueReport(const Value& value) {
    jobject report = newReport();
    fakeSetByte(report, "objType", -1);
    fakeSetByte(report, "valueType", value.valueType);
    fakeSetLong(report, "valueLong", value.valueLong);
    fakeSetInt(report, "valueInt1", value.int1);
    fakeSetInt(report, "valueInt2", value.int2);
    fakeSetDouble(report, "valueDouble", value.valueDouble);
    if (value.text) fakeSetObject(report, "valueString", fakeNewString(value.text));
    return report;
}

// Values of every kind written into an array as the Java side describes them, read back as
// reports.
void putAndGetObjects() {
    static const Value kValues[] = {{3, 536870911, 0, 0, 0, nullptr},
                                    {3, -536870912, 0, 0, 0, nullptr},
                                    {3, 536870912, 0, 0, 0, nullptr},
                                    {3, 2147483647, 0, 0, 0, nullptr},
                                    {3, -2147483647 - 1, 0, 0, 0, nullptr},
                                    {3, 0x100000005LL, 0, 0, 0, nullptr},
                                    {4, 0, 0, 0, 1.0e300, nullptr},
                                    {4, 0, 0, 0, -0.1, nullptr},
                                    {7, 0, 0, 0, 0, "Grüße 東京 𝄞"},
                                    {8, 0, 0, 0, 0, "Grüße 東京 𝄞"},
                                    {9, 86399999, 2024, 366, 0, nullptr},
                                    {2, 0x20AC, 0, 0, 0, nullptr},
                                    {1, 1, 0, 0, 0, nullptr},
                                    {0, 0, 0, 0, 0, nullptr}};
    constexpr jint kCount = sizeof kValues / sizeof kValues[0];
    const jlong array = executeAndPoll("Array new: 14");
    jobjectArray written = fakeNewObjectArray(kReport, kCount);
    for (jint i = 0; i < kCount; ++i) fakeSetElement(written, i, valueReport(kValues[i]));
    jobject exc = newException();
    call("_putObjs(1, 14)", "_putObjs", exc, run.session, reportOf(array), jlong{1}, kCount, written, exc);
    jobjectArray read = fakeNewObjectArray(kReport, kCount);
    for (jint i = 0; i < kCount; ++i) fakeSetElement(read, i, newReport());
    exc = newException();
    call("_getObjs(1, 14)", "_getObjs", exc, run.session, reportOf(array), jlong{1}, kCount, read, exc);
    for (jint i = 0; i < kCount; ++i) show("element", fakeElement(read, i));
}

// Released references and the changed objects since login.
void releaseAndChanges(jlong stringOop) {
    jlongArray released = fakeNewLongArray(1);
    fakeSetLongElement(released, 0, stringOop);
    jobject exc = newException();
    call("_releaseOops(1)", "_releaseOops", exc, run.session, released, jint{1}, exc);
    jlongArray changed = fakeNewLongArray(16);
    exc = newException();
    call("_changedOops(16)", "_changedOops", exc, run.session, changed, jint{16}, exc);
    show("changed", changed);
}

// Byte ranges of a text longer than the transfer buffer, with the 64-bit start indexes the
// natives must refuse rather than cut to 32 bits.
void runContents(jlong stringOop) {
    getBytes(stringOop, 1, 40);
    getBytes(stringOop, 41, 40);
    getBytes(stringOop, 1, 65);
    getBytes(stringOop, 2147483648LL, 4);
    getBytes(stringOop, 4294967297LL, 4);
    putBytes(stringOop, 3, "XYZ");
    putBytes(stringOop, 0, "XYZ");
    getBytes(stringOop, 1, 8);
    putAndGetObjects();
    releaseAndChanges(stringOop);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::printf("usage: native_steps BRIDGE-LIBRARY\n");
        return 2;
    }
    fakeDeclareClass(kReport, kReportFields, sizeof kReportFields / sizeof kReportFields[0]);
    fakeDeclareClass("com/tesmar/tovizaf/ToviZafException", kExceptionFields,
                     sizeof kExceptionFields / sizeof kExceptionFields[0]);
    fakeDeclareClass("com/tesmar/tovizaf/ToviZafCacheStats", kCacheStatsFields,
                     sizeof kCacheStatsFields / sizeof kCacheStatsFields[0]);
    run.env = fakeEnv();
    if (!openBridge(argv[1])) return 1;
    startUp();
    login("zafuser", "wrong");
    run.session = login("zafuser", "zafpass");
    runValues();
    const jlong text = executeAndPoll("s := 'Grüße aus Zürich, 東京 und 𝄞 - '. s , s , s");
    runContents(text);
    jobject exc = newException();
    call("_logout", "_logout", exc, run.session, exc);
    executeAndPoll("3 + 4");
    std::printf("native steps done\n");
    return 0;
}
