// 1-based ranges over one part of an object (bytes, indexed or named references), shared by
// the contents operations. A read delivers what there is; a write may grow a part that can
// grow at its end, but never leaves a gap. Every refusal raises a pending error and changes
// nothing.
#ifndef ZAFCLIENT_RANGES_H
#define ZAFCLIENT_RANGES_H

#include <cstddef>
#include <cstdint>

#include "database.h"

namespace zafdb {

// Elements first .. first + count - 1 (0-based) of a part.
struct Span {
    size_t first;
    size_t count;
};

enum class Growth : bool { Fixed, AtEnd };

// A read of up to `count` elements from `index` on, in a part of `size` elements: the span
// that exists (empty when the index lies past the end). Refuses an index below 1, a negative
// count and a missing destination.
bool readSpan(const char* operation, int32_t index, int32_t count, const void* dest, size_t size, Span* span);

// A write of `count` elements from `index` on. Refuses an index below 1, a negative count, a
// missing source, a gap after the end, and for a fixed part any element past its end.
bool writeSpan(const char* operation, int32_t index, int32_t count, const void* source, size_t size, Growth growth,
               Span* span);

// The object a contents operation works on; raises and answers null when the reference
// names no object or the object's format does not fit. A write's target must also be one
// that a client may change (writableOrRaise), which is asked before its format.
enum class Holds { Bytes, References, Anything };
enum class Access { Read, Write };
const Object* contentsTarget(const char* operation, OopType oop, Holds holds, Access access = Access::Read);

// True when every value is a valid reference (namesSomething); raises for the first that is not.
bool validReferences(const char* operation, const OopType* oops, int32_t count);

}  // namespace zafdb

#endif  // ZAFCLIENT_RANGES_H
