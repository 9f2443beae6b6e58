// Checks that the natives with a count (and a 1-based range) make before any work, and the
// conversion of a report that must yield a reference.
#ifndef TOVIZAF_REQUESTS_H
#define TOVIZAF_REQUESTS_H

#include "bridge.h"

// Refusal texts for a count that goes with a Java array.
struct CountTexts {
    const char* aboveBuffer;  // count above the buffer's capacity
    const char* negative;
    const char* arrayMissing;  // the array is null
    const char* aboveArray;    // count above the array's length
};

// Refusal texts of a get or put native, and the names its trace lines carry.
struct RangeTexts {
    const char* entryName;      // "%d: <entryName> start %lld num %d"
    const char* completedName;  // "<completedName> completed."
    const char* startBelowOne;
    CountTexts count;
    const char* startTooLarge;  // startIndex beyond the 32 bits the client library takes
    const char* targetWithoutReference;
};

// The text to refuse a count with, or null when it is acceptable: at most `capacity`, not
// negative, and no more than the array holds.
const char* countRefusal(const CountTexts& texts, jint count, int32_t capacity, jarray array);

// The same for a range: startIndex below 1 first, then the count, then a startIndex that does
// not fit 32 bits.
const char* rangeRefusal(const RangeTexts& texts, jlong startIndex, jint count, int32_t capacity, jarray array);

// The reference that `report` names. A report that yields none (null, no value, or a value the
// conversion does not take) is refused with `noReferenceText`, so that no undefined reference
// goes on. Any result but RC_OK has been reported, traced and released.
ReturnCode referenceOf(int32_t session, jobject report, OopType* oop, jobject exc, const char* noReferenceText);

// Entry line of a get or put native, written before the call frame starts.
void traceRangeEntry(const RangeTexts& texts, jint session, jlong startIndex, jint count);

// After the call frame: the range checks, then the target's reference.
ReturnCode prepareRange(const RangeTexts& texts, jint session, jobject target, jlong startIndex, jint count,
                        int32_t capacity, jarray array, OopType* oop, jobject exc);

#endif  // TOVIZAF_REQUESTS_H
