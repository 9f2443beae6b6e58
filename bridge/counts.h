// The check of a count that goes with a Java array, made before any work by the natives that
// take one (contents/, lifetime/). Inline: every range native passes here on every call, and
// the cost of a call is measured against bare JNI; only a refusal formats its text.
#ifndef TOVIZAF_COUNTS_H
#define TOVIZAF_COUNTS_H

#include "frame.h"

// The names a count's refusals are written with: "<native>(): <count> < 0", "<native>():
// <array> is null", "<native>(): <count> exceeds length of <array>" and "<native>(): <count>
// requested exceeds buffer size" (or, with shortCapacityText, "<native>(): buffer size
// exceeded").
struct CountNames {
    const char* native;
    const char* count;
    const char* array;
    bool shortCapacityText;
};

enum class CountFault { None, AboveBuffer, Negative, ArrayMissing, AboveArray };

// The rule a count breaks, in this order, or None: at most `capacity`, not negative, an array,
// and no more than the array holds.
inline CountFault countFault(jint count, int32_t capacity, jarray array) {
    if (count > capacity) return CountFault::AboveBuffer;
    if (count < 0) return CountFault::Negative;
    if (!array) return CountFault::ArrayMissing;
    if (count > env()->GetArrayLength(array)) return CountFault::AboveArray;
    return CountFault::None;
}

// A fault's refusal, its text formatted there, reported (failGeneric): RC_FAILED. Out of line
// (counts.cpp), so that an accepted call holds no text.
[[nodiscard]] ReturnCode refuseCount(const CountNames& names, CountFault fault, jobject exc);

// The guard: true when the count is acceptable, else false with its refusal reported.
[[nodiscard]] inline bool countAccepted(const CountNames& names, jint count, int32_t capacity, jarray array,
                                        jobject exc) {
    const CountFault fault = countFault(count, capacity, array);
    if (fault == CountFault::None) return true;
    static_cast<void>(refuseCount(names, fault, exc));
    return false;
}

#endif  // TOVIZAF_COUNTS_H
