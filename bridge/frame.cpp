#include "frame.h"

bool holdException() {
    JNIEnv* e = env();
    jthrowable thrown = e->ExceptionOccurred();
    e->ExceptionClear();
    // The first exception of a call is the one its caller sees.
    if (!bridgeState.heldException)
        bridgeState.heldException = thrown;
    else
        e->DeleteLocalRef(thrown);
    return true;
}

void rethrowHeldException() {
    jthrowable held = bridgeState.heldException;
    if (!held) return;
    bridgeState.heldException = nullptr;
    env()->Throw(held);
    env()->DeleteLocalRef(held);
}

bool refuseUninitialized(jobject exc) {
    if (bridgeState.initialized) return false;
    reportGenericError(exc, "ZAF: Not initialized");
    return true;
}

ReturnCode failGeneric(jobject exc, const char* text) {
    reportGenericError(exc, text);
    debugTrace("    Generic Error return: %s\n", text);
    return returnWith(RC_FAILED);
}

ReturnCode failPending(int32_t session) {
    debugTrace("    Session: %d\n", static_cast<int>(session));
    return returnWith(RC_FAILED);
}

ReturnCode failAllocation() {
    debugTrace("    Allocation Error return\n");
    return returnWith(RC_ALLOCATION_FAILED);
}
