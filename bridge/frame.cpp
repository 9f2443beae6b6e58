#include "frame.h"

void holdException() {
    JNIEnv* e = env();
    jthrowable thrown = e->ExceptionOccurred();
    e->ExceptionClear();
    // The first exception of a call is the one its caller sees.
    if (!bridgeState.heldException)
        bridgeState.heldException = thrown;
    else
        e->DeleteLocalRef(thrown);
}

void rethrowHeldException() {
    jthrowable held = bridgeState.heldException;
    if (!held) return;
    bridgeState.heldException = nullptr;
    env()->Throw(held);
    env()->DeleteLocalRef(held);
}

ReturnCode failGeneric(jobject exc, const char* text) {
    static_cast<void>(reportGenericError(exc, text));
    debugTrace("    Generic Error return: %s\n", text);
    return returnWith(RC_FAILED);
}

ReturnCode failReported(int32_t session) {
    debugTrace("    Session: %d\n", static_cast<int>(session));
    return returnWith(RC_FAILED);
}

ReturnCode failAllocation() {
    debugTrace("    Allocation Error return\n");
    return returnWith(RC_ALLOCATION_FAILED);
}

ReturnCode failWithError(jobject exc, int32_t number, const char* text, const OopType* args, int32_t argCount) {
    fillErrorRecord(bridgeState.lastError, number, text, args, argCount);
    // A copy that ran out of memory has traced and released itself; the answer stays -1.
    static_cast<void>(copyErrorToException(exc));
    releasePins();
    return RC_FAILED;
}
