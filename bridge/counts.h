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
//
// How the native reaches its array decides what the count must fit:
//   - Region: one region copy (byte[], long[]): an array is needed, and the count must fit it;
//   - Elements: element by element, each element checked before anything is done: a count of
//     0 reaches no array, so none is needed; a larger one must fit the array;
//   - ElementsToTheEnd: element by element as the work goes on (the reference ranges): a count
//     of 0 needs no array, and an element past the end fails where it is reached (the VM's
//     index exception goes to the caller), after the elements before it were used.
enum class ArrayUse : uint8_t { Region, Elements, ElementsToTheEnd };

struct CountNames {
    const char* native;
    const char* count;
    const char* array;
    bool shortCapacityText;
    ArrayUse use;
};

enum class CountFault { None, AboveBuffer, Negative, ArrayMissing, AboveArray };

// The rule a count breaks, in this order, or None: at most `capacity`, not negative, an array
// (unless the count is 0 and the array is reached by element), and, unless its elements are
// reached up to the end, no more than the array holds.
inline CountFault countFault(jint count, int32_t capacity, jarray array, ArrayUse use) {
    if (count > capacity) return CountFault::AboveBuffer;
    if (count < 0) return CountFault::Negative;
    if (!array) return count == 0 && use != ArrayUse::Region ? CountFault::None : CountFault::ArrayMissing;
    if (use != ArrayUse::ElementsToTheEnd && count > env()->GetArrayLength(array)) return CountFault::AboveArray;
    return CountFault::None;
}

// A fault's refusal, its text formatted there, reported (failGeneric): RC_FAILED. Out of line
// (counts.cpp), so that an accepted call holds no text.
[[nodiscard]] ReturnCode refuseCount(const CountNames& names, CountFault fault, jobject exc);

// The guard: true when the count is acceptable, else false with its refusal reported.
[[nodiscard]] inline bool countAccepted(const CountNames& names, jint count, int32_t capacity, jarray array,
                                        jobject exc) {
    const CountFault fault = countFault(count, capacity, array, names.use);
    if (fault == CountFault::None) return true;
    static_cast<void>(refuseCount(names, fault, exc));
    return false;
}

#endif  // TOVIZAF_COUNTS_H
