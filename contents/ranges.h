// The entry of the natives that read or write a 1-based range of an object: its line, the
// session, the range's checks and the target's reference. Inline, as the count check.
#ifndef TOVIZAF_CONTENTS_RANGES_H
#define TOVIZAF_CONTENTS_RANGES_H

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

// A startIndex refusal, its text formatted there, reported: RC_FAILED. Out of line, so that an
// accepted call holds no text.
[[nodiscard]] ReturnCode refuseStartIndex(const RangeNames& names, const char* rule, jobject exc);

// What a range native does after its NativeCall and before its own checks: the entry line,
// enterSession and the range's checks. RC_OK when the call may go on.
[[nodiscard]] inline ReturnCode checkRange(const RangeNames& names, jint session, jlong startIndex, jint count,
                                           int32_t capacity, jarray array, jobject exc) {
    debugTrace("%d: %s start %lld num %d\n", static_cast<int>(session), names.entryName,
               static_cast<long long>(startIndex), static_cast<int>(count));
    if (!enterSession(session, exc)) return RC_FAILED;
    // startIndex below 1 first, then the count, then a startIndex beyond the 32 bits the client
    // library takes.
    if (startIndex < 1) return refuseStartIndex(names, "< 1", exc);
    if (const CountFault fault = countFault(count, capacity, array, names.count.use); fault != CountFault::None)
        return refuseCount(names.count, fault, exc);
    if (startIndex > std::numeric_limits<int32_t>::max()) return refuseStartIndex(names, "> 2147483647", exc);
    return RC_OK;
}

// The target's reference in *oop, once every check has passed.
[[nodiscard]] inline ReturnCode targetOf(const RangeNames& names, jint session, jobject target, OopType* oop,
                                         jobject exc) {
    return referenceOf(session, target, oop, exc, names.targetWithoutReference);
}

#endif  // TOVIZAF_CONTENTS_RANGES_H
