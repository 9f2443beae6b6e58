// native_steps: the natives the other parts leave out, each called once at least, so that every
// export's stack clean-up is checked: kinds and named slots, execution of a string object and a
// message send, continuing a process both ways, the error check, the export set, statistics.
#include "native_steps.h"

namespace {

constexpr jlong kCalendarClass = 1857;

jobjectArray reportsOf(std::initializer_list<jobject> reports) {
    jobjectArray array = fakeNewObjectArray(kReport, static_cast<jsize>(reports.size()));
    jsize index = 0;
    for (jobject report : reports) fakeSetElement(array, index++, report);
    return array;
}

// A calendar made from its value by _isKindOf, its named slots read, one replaced, and the
// calendar given up from the export set.
void kindsAndNamedSlots() {
    jobject calendar = valueReport({9, 86399999, 2024, 366, 0, nullptr});
    jobject exc = newException();
    call("_isKindOf(calendar value, Calendar)", "_isKindOf", exc, run.session, calendar, reportOf(kCalendarClass), exc);
    show("report", calendar);
    const jlong oop = fakeGetLong(calendar, "oop");
    jobjectArray named = reportsOf({newReport(), newReport(), newReport(), newReport()});
    exc = newException();
    call("_getNamedObjs(1, 4)", "_getNamedObjs", exc, run.session, reportOf(oop), jlong{1}, jint{4}, named, exc);
    for (jsize i = 0; i < 4; ++i) show("slot", fakeElement(named, i));
    exc = newException();
    call("_putNamedObjs(1, 1)", "_putNamedObjs", exc, run.session, reportOf(oop), jlong{1}, jint{1},
         reportsOf({valueReport({3, 2025, 0, 0, 0, nullptr})}), exc);
    jobjectArray year = reportsOf({newReport()});
    exc = newException();
    call("_getNamedObjs(1, 1)", "_getNamedObjs", exc, run.session, reportOf(oop), jlong{1}, jint{1}, year, exc);
    show("slot", fakeElement(year, 0));
    exc = newException();
    call("_removeFromExportSet(1)", "_removeFromExportSet", exc, run.session, reportsOf({reportOf(oop)}), jint{1}, exc);
}

void executeObjectAndPerform() {
    const jlong source = executeAndPoll("'6 * 7'");
    jobject exc = newException();
    if (call("_executeObj('6 * 7')", "_executeObj", exc, run.session, reportOf(source), exc) == 0) pollResult(&exc);
    jobjectArray args = reportsOf({valueReport({3, -536870912, 0, 0, 0, nullptr})});
    exc = newException();
    if (call("_perform(536870911, '+', -536870912)", "_perform", exc, run.session,
             valueReport({3, 536870911, 0, 0, 0, nullptr}), fakeNewString("+"), args, jint{1}, exc) == 0)
        pollResult(&exc);
}

// A division by zero resumed with a replacement, another failed with the caller's own error.
void continueProcesses() {
    jobject failed = nullptr;
    executeAndPoll("10 / 0", &failed);
    jobject result = newReport();
    jobject exc = newException();
    call("_continue(process, false, 5)", "_continue", exc, run.session, reportOf(fakeGetLong(failed, "context")),
         jboolean{JNI_FALSE}, valueReport({3, 5, 0, 0, 0, nullptr}), result, static_cast<jstring>(nullptr),
         static_cast<jstring>(nullptr), exc);
    show("result", result);
    executeAndPoll("1 / 0", &failed);
    exc = newException();
    call("_continue(process, true, 'stopped: Grüße 𝄞')", "_continue", exc, run.session,
         reportOf(fakeGetLong(failed, "context")), jboolean{JNI_TRUE}, static_cast<jobject>(nullptr),
         static_cast<jobject>(nullptr), fakeNewString("stopped: Grüße 𝄞"), fakeNewString("in the test"), exc);
    exc = newException();
    call("_checkErrors", "_checkErrors", exc, run.session, exc);
}

void statistics() {
    jobject exc = newException();
    call("_VELTinitialize", "_VELTinitialize", exc, exc);
    jobjectArray holder = fakeNewObjectArray("java/lang/Object", 1);
    exc = newException();
    call("_VELTstatNames", "_VELTstatNames", exc, holder, exc);
    show("holder", holder);
    exc = newException();
    call("_VELTattach(4711)", "_VELTattach", exc, jint{4711}, exc);
    jobject stats = fakeNewObject("com/tesmar/tovizaf/ToviZafCacheStats");
    exc = newException();
    call("_VELTsampleStats", "_VELTsampleStats", exc, stats, exc);
    show("stats", stats);
    exc = newException();
    call("_VELTgetStats(0, 4294967297)", "_VELTgetStats", exc, jint{0}, jlong{4294967297LL}, exc);
    exc = newException();
    call("_VELTdetach", "_VELTdetach", exc, exc);
}

}  // namespace

void runOtherNatives() {
    kindsAndNamedSlots();
    executeObjectAndPerform();
    continueProcesses();
    statistics();
}
