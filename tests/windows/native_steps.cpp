// The bridge's natives run through the test's own JNI environment (fake_jni.h), one line per
// call with its answer, whatever it threw and the whole exception record, and every record it
// filled; the bridge's trace (debug level 2, on standard output) lies between them. Built for
// Linux and for 32-bit Windows from this source, the two runs must print the same lines.
//   native_steps BRIDGE-LIBRARY
// The program stops with a FAIL line when the environment meets a JNI call it does not
// implement or that a VM would flag, or a native does not clean up its stack.
#include "native_steps.h"

#include <cstdarg>

Run run;

namespace {

// The records' fields as the Java classes declare them, written out here rather than taken
// from the bridge's own table: the fake VM stands for the classes, not for the bridge.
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
constexpr jint kNotReady = 1;
constexpr int kMostPolls = 100;

jint login(const char* user, const char* password) {
    jobject exc = newException();
    return call(label("_login('zafserver', 'netldi', '%s', ****, null, null)", user), "_login", exc,
                fakeNewString("zafserver"), fakeNewString("netldi"), fakeNewString(user), fakeNewString(password),
                static_cast<jstring>(nullptr), static_cast<jstring>(nullptr), exc);
}

}  // namespace

std::string label(const char* format, ...) {
    char text[200];
    va_list values;
    va_start(values, format);
    std::vsnprintf(text, sizeof text, format, values);
    va_end(values);
    return text;
}

jobject newException() {
    return fakeNewObject("com/tesmar/tovizaf/ToviZafException");
}

jobject newReport() {
    return fakeNewObject(kReport);
}

// A report that names a reference.
jobject reportOf(jlong oop) {
    jobject report = newReport();
    fakeSetLong(report, "oop", oop);
    return report;
}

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

void show(const char* what, jobject value) {
    std::printf("  %s %s\n", what, fakeDescribe(value).c_str());
    std::fflush(stdout);
}

jobject pollResult(jobject* lastExc) {
    jobject result = newReport();
    jint answer = kNotReady;
    for (int polls = 0; answer == kNotReady && polls < kMostPolls; ++polls) {
        *lastExc = newException();
        answer = call("_nbEnd", "_nbEnd", *lastExc, run.session, result, *lastExc);
    }
    show("result", result);
    return answer < 0 ? nullptr : result;
}

jlong executeAndPoll(const char* source, jobject* lastExc) {
    jobject exc = newException();
    if (call(label("_executeStr('%s')", source), "_executeStr", exc, run.session, fakeNewString(source), exc) < 0)
        return 0;
    jobject result = pollResult(lastExc ? lastExc : &exc);
    return result ? fakeGetLong(result, "oop") : 0;
}

void runStartUp() {
    jlongArray special = fakeNewLongArray(16);
    call("_initialize(0, 'tovizaf wine', 64, 24, 2)", "_initialize", newException(), jint{0},
         fakeNewString("tovizaf wine"), jint{64}, jint{24}, jint{2}, special, newException());
    show("specialOops", special);
    jobjectArray holder = fakeNewObjectArray("java/lang/Object", 1);
    call("_zafVersion", "_zafVersion", nullptr, holder, newException());
    show("versionHolder", holder);
}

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
    runStartUp();
    login("zafuser", "wrong");
    run.session = login("zafuser", "zafpass");
    runValues();
    const jlong text = executeAndPoll("s := 'Grüße aus Zürich, 東京 und 𝄞 - '. s , s , s");
    runContents(text);
    runOtherNatives();
    jobject exc = newException();
    call("_logout", "_logout", exc, run.session, exc);
    executeAndPoll("3 + 4");
    std::printf("native steps done\n");
    return 0;
}
