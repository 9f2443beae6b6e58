// The call frame every native runs, and its exits.
#ifndef TOVIZAF_FRAME_H
#define TOVIZAF_FRAME_H

#include "bridge.h"

// Stores the call's environment on entry; on every return gives back the pinned strings
// and throws the Java exception held aside, so that no exit can forget either.
class NativeCall {
public:
    explicit NativeCall(JNIEnv* callEnv) { bridgeState.currentEnv = callEnv; }
    ~NativeCall() {
        if (bridgeState.pinned.pinnedCount) releasePinnedStrings();
        if (bridgeState.heldException) rethrowHeldException();
    }
    NativeCall(const NativeCall&) = delete;
    NativeCall& operator=(const NativeCall&) = delete;
};

// Step 3 alone, for the natives without a session.
bool refuseUninitialized(jobject exc);

// The standard exits: each writes its trace lines, releases the pinned strings and answers
// the code to return.
ReturnCode failGeneric(jobject exc, const char* text);  // generic error, -1
ReturnCode failPending(int32_t session);                // error found by pollPendingError, -1
ReturnCode failAllocation();                            // -2

// "Returning". Inline, as the entry below: every native passes here.
inline ReturnCode returnWith(ReturnCode code) {
    debugTrace("    Returning: %d\n", static_cast<int>(code));
    if (bridgeState.pinned.pinnedCount) releasePinnedStrings();
    return code;
}

// Call-frame steps 3 to 5: refuses before start-up, makes the session current and collects
// an error the client library already holds. False means: return RC_FAILED.
inline bool enterSession(jint session, jobject exc) {
    if (!bridgeState.initialized) return !refuseUninitialized(exc);
    zaf().ZafSelectSession(session);
    if (!pollPendingError(exc)) return true;
    failPending(session);
    return false;
}

#endif  // TOVIZAF_FRAME_H
