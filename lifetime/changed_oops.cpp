// _changedOops: the references of the objects that changed, at most as many as the caller
// can take, into a Java long[].
#include <algorithm>

#include "com_tesmar_tovizaf_ToviZafInterface.h"
#include "counts.h"
#include "frame.h"

namespace {

constexpr CountNames kChangedCounts = {"changedOops", "count", "oops", true, ArrayUse::Region};

}  // namespace

JNIEXPORT jint JNICALL Java_com_tesmar_tovizaf_ToviZafInterface__1changedOops(JNIEnv* callEnv, jclass, jint session,
                                                                              jlongArray oops, jint count,
                                                                              jobject exc) {
    NativeCall call(callEnv, exc);
    if (call.refused()) return RC_FAILED;
    debugTrace("ChangedOops: %d\n", static_cast<int>(session));
    if (!enterSession(session, exc)) return RC_FAILED;
    // Before the client call: oopBuffer is never offered more room than it has.
    if (!countAccepted(kChangedCounts, count, bridgeState.bufferOops, oops, exc)) return RC_FAILED;

    int32_t takenCount = count;
    zaf().ZafTakeChangedOops(bridgeState.oopBuffer, &takenCount);
    if (pollPendingError(exc)) return failReported(session);
    // An answer outside what was offered would reach past oopBuffer's filled part or oops.
    const int32_t taken = std::clamp<int32_t>(takenCount, 0, count);

    debugTrace("     Returning %d changed oops:\n", static_cast<int>(taken));
    for (int32_t i = 0; i < taken; ++i) debugTrace("     %ld\n", asLong32(bridgeState.oopBuffer[i]));
    // Widened with a zero high word: a reference with its top bit set stays positive.
    for (int32_t i = 0; i < taken; ++i) bridgeState.longBuffer[i] = widenOop(bridgeState.oopBuffer[i]);
    callEnv->SetLongArrayRegion(oops, 0, taken, reinterpret_cast<const jlong*>(bridgeState.longBuffer));
    holdPendingException();  // cannot fire: count fits the array; held for the caller if it does
    debugTrace("ChangedOops completed.\n");
    return returnWith(taken);
}
