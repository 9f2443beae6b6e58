// The entry of the natives that read or write a 1-based range of an object: its line, the
// session, the range's checks and the target's reference. Inline, as the count check.
#ifndef TOVIZAF_CONTENTS_RANGES_H
#define TOVIZAF_CONTENTS_RANGES_H

#include <cstdio>
#include <limits>

#include "counts.h"

// A range native's names: its count's, the name its entry line carries ("%d: <entryName>
// start %lld num %d"), and the refusal of a target that yields no reference. The startIndex
// refusals are "<native>(): startIndex < 1" and "<native>(): startIndex > 2147483647".
struct RangeNames {
    CountNames count;
    const char* entryName;
    const char* targetWithoutReference;
};

// The text to refuse a range with, or null: startIndex below 1 first, then the count, then a
// startIndex beyond the 32 bits the client library takes.
inline const char* rangeRefusal(const RangeNames& names, jlong startIndex, jint count, int32_t capacity, jarray array,
                                char* text) {
    if (startIndex < 1) {
        std::snprintf(text, kTextRoom, "%s(): startIndex < 1", names.count.native);
        return text;
    }
    if (const char* refusal = countRefusal(names.count, count, capacity, array, text)) return refusal;
    if (startIndex > std::numeric_limits<int32_t>::max()) {
        std::snprintf(text, kTextRoom, "%s(): startIndex > 2147483647", names.count.native);
        return text;
    }
    return nullptr;
}

// Everything a range native does after its NativeCall and before its work: the entry line,
// enterSession, the range checks, then the target's reference in *oop.
[[nodiscard]] inline ReturnCode enterRange(const RangeNames& names, jint session, jobject target, jlong startIndex,
                                           jint count, int32_t capacity, jarray array, OopType* oop, jobject exc) {
    debugTrace("%d: %s start %lld num %d\n", static_cast<int>(session), names.entryName,
               static_cast<long long>(startIndex), static_cast<int>(count));
    if (!enterSession(session, exc)) return RC_FAILED;
    char text[kTextRoom];
    if (const char* refusal = rangeRefusal(names, startIndex, count, capacity, array, text))
        return failGeneric(exc, refusal);
    return referenceOf(session, target, oop, exc, names.targetWithoutReference);
}

#endif  // TOVIZAF_CONTENTS_RANGES_H
