// Writing a range of an object's bytes. The range is 1-based; a write may extend the bytes
// at their end but never leaves a gap. The store's fixed objects and the invariant values
// (symbols, floats) are refused. Every refusal raises and changes nothing.
#include <cstring>
#include <string>

#include "objects/object_args.h"
#include "table/operations.h"

namespace zafdb {

namespace {

constexpr const char* kOperation = "ZafWriteBytes";

void refuse(ErrorCode code, const std::string& detail) {
    raise(code, std::string(kOperation) + ": " + detail);
}

// The byte object to write into, or null after a refusal.
const Object* byteTarget(OopType nil, OopType oop) {
    if (nil != kNil) {
        refuse(ErrorCode::kBadArgument, "first argument " + std::to_string(nil) + " is not nil");
        return nullptr;
    }
    const Object* object = objectOrRaise(oop, kOperation);
    if (!object || !writableOrRaise(oop, *object, kOperation)) return nullptr;
    if (object->format != kBytes) {
        refuse(ErrorCode::kWrongFormat, std::to_string(oop) + " holds references");
        return nullptr;
    }
    return object;
}

bool validRange(int32_t index, int32_t count, const void* bytes, size_t size) {
    if (count < 0) {
        refuse(ErrorCode::kBadArgument, "count " + std::to_string(count) + " is negative");
        return false;
    }
    if (count > 0 && !bytes) {
        refuse(ErrorCode::kBadArgument, "no bytes for a count of " + std::to_string(count));
        return false;
    }
    if (index < 1) {
        refuse(ErrorCode::kIndexOutOfRange, "index " + std::to_string(index) + " is below 1");
        return false;
    }
    if (static_cast<size_t>(index) - 1 > size) {
        refuse(ErrorCode::kIndexOutOfRange,
               "index " + std::to_string(index) + " leaves a gap after " + std::to_string(size) + " bytes");
        return false;
    }
    return true;
}

}  // namespace

void opWriteBytes(OopType nil, OopType oop, int32_t index, const void* bytes, int32_t count) {
    if (!requireSession(kOperation)) return;
    const Object* target = byteTarget(nil, oop);
    if (!target || !validRange(index, count, bytes, target->bytes.size())) return;
    if (count == 0) return;  // nothing changes
    const size_t first = static_cast<size_t>(index) - 1;
    const size_t end = first + static_cast<size_t>(count);
    Object* object = writable(oop);
    if (end > object->bytes.size()) object->bytes.resize(end);
    std::memcpy(object->bytes.data() + first, bytes, static_cast<size_t>(count));
    recordChange(oop);
}

}  // namespace zafdb
