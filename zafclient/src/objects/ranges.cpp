/*
 * Turns a client's index, counted from 1, and count into a Span counted from 0, and checks the
 * object and the values that go with it. Callers first get the object from contentsTarget, then
 * pass the size of the part they want to readSpan or writeSpan; a write of references ends with
 * validReferences before anything is copied. Reads are clipped to what exists, while writes are
 * taken whole or refused. A failed check raises and answers false or null, with the span left
 * unset.
 */
#include "objects/ranges.h"

#include <algorithm>
#include <string>

#include "objects/object_args.h"

namespace zafdb {

namespace {

bool validStart(const char* operation, int32_t index, int32_t count, const void* data) {
    if (count < 0) {
        raise(ErrorCode::kBadArgument, std::string(operation) + ": count " + std::to_string(count) + " is negative");
        return false;
    }
    if (index < 1) {
        raise(ErrorCode::kIndexOutOfRange, std::string(operation) + ": index " + std::to_string(index) + " is below 1");
        return false;
    }
    // A null buffer is accepted for a count of 0, so callers must not touch the data when the span
    // is empty.
    if (count > 0 && !data) {
        raise(ErrorCode::kBadArgument,
              std::string(operation) + ": no buffer for " + std::to_string(count) + " elements");
        return false;
    }
    return true;
}

}  // namespace

bool readSpan(const char* operation, int32_t index, int32_t count, const void* dest, size_t size, Span* span) {
    if (!validStart(operation, index, count, dest)) return false;
    size_t first = static_cast<size_t>(index) - 1;
    span->first = first;
    // Testing first against size keeps the unsigned subtraction from wrapping. Of 5 elements,
    // index 4 with count 10 gives first 3 and count 2; index 9 gives count 0, which is no error.
    span->count = first >= size ? 0 : std::min(static_cast<size_t>(count), size - first);
    return true;
}

bool writeSpan(const char* operation, int32_t index, int32_t count, const void* source, size_t size, Growth growth,
               Span* span) {
    if (!validStart(operation, index, count, source)) return false;
    size_t first = static_cast<size_t>(index) - 1;
    size_t end = first + static_cast<size_t>(count);  // no overflow: both fit 32 bits
    // Equal to size is allowed, as that is where appending starts: after 3 elements index 4 passes
    // and index 5 is refused. This holds for an empty write too.
    if (first > size) {
        raise(ErrorCode::kIndexOutOfRange, std::string(operation) + ": index " + std::to_string(index) +
                                               " leaves a gap after " + std::to_string(size) + " elements");
        return false;
    }
    // Here end is also the number, from 1, of the last element written: index 3 with count 2 on 3
    // fixed elements gives end 4 and is refused.
    if (growth == Growth::Fixed && end > size) {
        raise(ErrorCode::kIndexOutOfRange, std::string(operation) + ": elements " + std::to_string(index) + " to " +
                                               std::to_string(end) + " exceed the " + std::to_string(size) +
                                               " that exist");
        return false;
    }
    span->first = first;
    span->count = static_cast<size_t>(count);
    return true;
}

const Object* contentsTarget(const char* operation, OopType oop, Holds holds, Access access) {
    const Object* object = lookupOrRaise(oop, operation);
    // Only a write asks whether the object may be changed; fixed and invariant objects can still
    // be read.
    if (!object || (access == Access::Write && !writableOrRaise(oop, *object, operation))) return nullptr;
    bool holdsBytes = object->format == kBytes;
    if ((holds == Holds::Bytes && !holdsBytes) || (holds == Holds::References && holdsBytes)) {
        raise(ErrorCode::kWrongFormat, std::string(operation) + ": " + std::to_string(oop) +
                                           (holdsBytes ? " holds bytes" : " holds references"));
        return nullptr;
    }
    return object;
}

// Stops at the first bad reference and reports its position from 1 within the caller's array, not
// its slot in the object.
bool validReferences(const char* operation, const OopType* oops, int32_t count) {
    for (int32_t i = 0; i < count; ++i) {
        if (namesSomething(oops[i])) continue;
        raise(ErrorCode::kNoSuchObject,
              std::string(operation) + ": value " + std::to_string(oops[i]) + " at position " + std::to_string(i + 1));
        return false;
    }
    return true;
}

}  // namespace zafdb
