// _nbEnd: one progress query; once the result is ready, the error check and its report.
#include "com_tesmar_tovizaf_ToviZafInterface.h"
#include "frame.h"

JNIEXPORT jint JNICALL Java_com_tesmar_tovizaf_ToviZafInterface__1nbEnd(JNIEnv* callEnv, jclass, jint session,
                                                                        jobject result, jobject exc) {
    NativeCall call(callEnv, exc);
    if (call.refused()) return RC_FAILED;
    // The entry line stays open: the poll's answer finishes it.
    debugTrace("NbEnd: %d ", static_cast<int>(session));
    if (!enterSession(session, exc)) return RC_FAILED;
    OopType* resultHolder = nullptr;
    const int answer = zaf().ZafPollResult(&resultHolder);
    if (answer != ZAF_RESULT_READY) {
        // Unflushed: a caller polling in a loop pays for no flush per poll.
        if (bridgeState.traceDebug) traceWrite("", false, "/ not ready: %d.\n", answer);
        return RC_NOT_READY;
    }
    if (bridgeState.traceDebug) traceWrite("", false, "\n");
    if (pollPendingError(exc)) return failReported(session);
    if (!resultHolder) return failGeneric(exc, "nbEnd(): no result reference");
    const OopType resultRef = *resultHolder;
    return returnWith(fillReport(session, resultRef, result, exc, true));
}
