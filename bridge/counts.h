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

enum class CountFault { AboveBuffer, Negative, ArrayMissing, AboveArray };

// The refusal text of a fault, formatted into text[kTextRoom] (counts.cpp).
const char* countRefusalText(const CountNames& names, CountFault fault, char* text);

// The text to refuse a count with, or null when it is acceptable: at most `capacity`, not
// negative, and no more than the array holds.
inline const char* countRefusal(const CountNames& names, jint count, int32_t capacity, jarray array, char* text) {
    if (count > capacity) return countRefusalText(names, CountFault::AboveBuffer, text);
    if (count < 0) return countRefusalText(names, CountFault::Negative, text);
    if (!array) return countRefusalText(names, CountFault::ArrayMissing, text);
    if (count > env()->GetArrayLength(array)) return countRefusalText(names, CountFault::AboveArray, text);
    return nullptr;
}

// The guard: true when the count is acceptable, else false with its refusal reported
// (failGeneric).
[[nodiscard]] inline bool countAccepted(const CountNames& names, jint count, int32_t capacity, jarray array,
                                        jobject exc) {
    char text[kTextRoom];
    const char* refusal = countRefusal(names, count, capacity, array, text);
    if (!refusal) return true;
    static_cast<void>(failGeneric(exc, refusal));
    return false;
}

#endif  // TOVIZAF_COUNTS_H
