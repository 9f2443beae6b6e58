// How every native enters and leaves: the call frame and its exits, all in this one header.
//
// Entry. Every native starts `NativeCall call(callEnv, exc); if (call.refused()) return
// RC_FAILED;`, writes its entry line, and then lets the call in through a guard: enterSession
// for the natives with a session, requireInitialized for those without.
//
// Leaving. A native leaves with success through returnWith, or with one of three shapes of
// failure:
//   - a code already reported and released: an exit below, or a helper that took one, has
//     traced the failure, written it into exc and released the pins; the native returns the
//     code as it is;
//   - a refusal text not yet reported: failGeneric reports it as the generic error, traces,
//     releases and answers RC_FAILED;
//   - a Java exception held aside: a JNI call raised it and holdPendingException took it off
//     the thread; failAllocation traces, releases and answers RC_ALLOCATION_FAILED, and the
//     exception reaches the caller when NativeCall ends.
//
// Who releases what, when. The pinned strings: releasePins, which every exit passes through
// before it answers, so that a failure path may still use a pinned text's reference until its
// exit (a pin keeps its string's local reference until then). Other local references:
// LocalRef (local_ref.h), at the end of its scope. The held Java exception and the claim on
// the library: NativeCall's end, after the native has answered. A guard that answers false has reported its refusal and
// released; the native returns RC_FAILED.
//
// Polarity: a guard answers true when the call may go on; a helper that may fail with either
// code answers RC_OK when the call may go on, else the code to return. Every result is
// [[nodiscard]].
#ifndef TOVIZAF_FRAME_H
#define TOVIZAF_FRAME_H

#include "bridge.h"

// Gives back every pinned string: the one place that releases them. Inline: every native
// passes here, and almost always nothing is pinned.
inline void releasePins() {
    if (bridgeState.pinned.pinnedCount) releasePinnedStrings();
}

// The scope of one native call. It claims the library before anything else is done (the
// entry line included): one call at a time may be inside, whatever the Java side does. A call
// that finds it claimed is refused: refused() is true, its own exc holds the refusal, and it
// must return RC_FAILED at once, having touched nothing shared. Otherwise it stores the
// call's environment, and when the native has answered releases the pins once more (for a
// path that left without an exit), throws the Java exception held aside and gives the claim
// back, so that no exit can forget any of them.
class NativeCall {
public:
    NativeCall(JNIEnv* callEnv, jobject exc) {
        if (bridgeState.callInProgress.exchange(true, std::memory_order_acquire)) {
            refused_ = true;
            refuseConcurrentCall(callEnv, exc);
            return;
        }
        bridgeState.currentEnv = callEnv;
    }
    ~NativeCall() {
        if (refused_) return;
        releasePins();
        if (bridgeState.heldException) rethrowHeldException();
        bridgeState.callInProgress.store(false, std::memory_order_release);
    }
    NativeCall(const NativeCall&) = delete;
    NativeCall& operator=(const NativeCall&) = delete;
    [[nodiscard]] bool refused() const { return refused_; }

private:
    bool refused_ = false;
};

// Success, or a code already reported: "Returning: <code>", releases, answers the code.
// Inline, as the guards below: every native passes here.
[[nodiscard]] inline ReturnCode returnWith(ReturnCode code) {
    debugTrace("    Returning: %d\n", static_cast<int>(code));
    releasePins();
    return code;
}

// A refusal text not yet reported: reported as the generic error, traced, released; -1.
[[nodiscard]] ReturnCode failGeneric(jobject exc, const char* text);
// The client library's error that pollPendingError has just reported: the session traced,
// released; -1.
[[nodiscard]] ReturnCode failReported(int32_t session);
// A Java exception held aside (a pin or an array refused): traced, released; -2.
[[nodiscard]] ReturnCode failAllocation();
// An error of the bridge's own with arguments (_continue's error mode): the record filled
// into lastError and copied into exc, whose error block ends the trace; released; -1.
[[nodiscard]] ReturnCode failWithError(jobject exc, int32_t number, const char* text, const OopType* args,
                                       int32_t argCount);

// The guard of the natives without a session: true after start-up. Before it, false with
// "ZAF: Not initialized" reported and released, and no exit line.
[[nodiscard]] inline bool requireInitialized(jobject exc) {
    if (bridgeState.initialized) return true;
    static_cast<void>(reportGenericError(exc, "ZAF: Not initialized"));
    releasePins();
    return false;
}

// The guard of the natives with a session: refuses before start-up, makes the session
// current and collects an error the client library already holds (through failReported).
[[nodiscard]] inline bool enterSession(jint session, jobject exc) {
    if (!requireInitialized(exc)) return false;
    zaf().ZafSelectSession(session);
    if (!pollPendingError(exc)) return true;
    // Its code is RC_FAILED, which the native returns on false.
    static_cast<void>(failReported(session));
    return false;
}

#endif  // TOVIZAF_FRAME_H
