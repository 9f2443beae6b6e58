// Describing objects: the information record with its preload, slots of an object, kinds.
#include <algorithm>
#include <cstring>
#include <string>

#include "objects/object_args.h"
#include "table/operations.h"

namespace zafdb {

namespace {

// The record and the preload are laid out little-endian whatever the host.
void storeLE(uint8_t* at, uint32_t value, int width) {
    for (int i = 0; i < width; ++i) at[i] = static_cast<uint8_t>(value >> (8 * i));
}

bool isCollectionClass(OopType cls) {
    const Object* classObject = lookup(cls);
    return classObject && classObject->cls == kClassClass && classObject->named[kClassSlotIsCollection - 1] == kTrue;
}

size_t indexedSize(const Object& object) {
    return object.format == kBytes ? object.bytes.size() : object.oops.size();
}

void fillInfo(const Object& object, ZafObjInfo* info) {
    uint8_t* raw = reinterpret_cast<uint8_t*>(info);
    std::memset(raw, 0, sizeof *info);
    const uint32_t bits = (static_cast<uint32_t>(object.format & 7u) << ZAF_INFO_FORMAT_SHIFT) |
                          (isCollectionClass(object.cls) ? ZAF_INFO_COLLECTION_BIT : 0u);
    storeLE(raw + offsetof(ZafObjInfo, namedSize), static_cast<uint32_t>(object.named.size()), 4);
    storeLE(raw + offsetof(ZafObjInfo, objClass), object.cls, 4);
    storeLE(raw + offsetof(ZafObjInfo, objSize), static_cast<uint32_t>(object.named.size() + indexedSize(object)), 4);
    storeLE(raw + offsetof(ZafObjInfo, bits), bits, 2);
}

// Up to byteLimit bytes of contents: the bytes of a byte object, or the references of any
// other in a row, named first, then indexed. Answers the number of bytes written.
int32_t preload(const Object& object, int32_t byteLimit, uint8_t* buffer) {
    const size_t limit = static_cast<size_t>(byteLimit);
    if (object.format == kBytes) {
        size_t count = std::min(limit, object.bytes.size());
        if (count) std::memcpy(buffer, object.bytes.data(), count);
        return static_cast<int32_t>(count);
    }
    size_t written = 0;
    for (const std::vector<OopType>* part : {&object.named, &object.oops})
        for (OopType oop : *part) {
            if (written + 4 > limit) return static_cast<int32_t>(written);
            storeLE(buffer + written, oop, 4);
            written += 4;
        }
    return static_cast<int32_t>(written);
}

}  // namespace

// The flag (the bridge always passes 1) asks for the record; the stand-in always preloads.
int opFetchObjInfo(OopType oop, int, int32_t byteLimit, ZafObjInfo* info, void* buffer, int32_t* count) {
    const char* operation = "ZafFetchObjInfo";
    if (count) *count = 0;
    if (!requireSession(operation)) return 0;
    const Object* object = objectOrRaise(oop, operation);
    if (!object) return 0;
    if (!info || byteLimit < 0 || (byteLimit > 0 && !buffer)) {
        raise(ErrorCode::kBadArgument,
              std::string(operation) + ": no record, or no room for " + std::to_string(byteLimit) + " bytes");
        return 0;
    }
    fillInfo(*object, info);
    int32_t written = preload(*object, byteLimit, static_cast<uint8_t*>(buffer));
    if (count) *count = written;
    return 1;
}

// Slots count named first, then indexed, from 1; a class's history is its slot 12.
OopType opReadSlot(OopType oop, int32_t index) {
    const char* operation = "ZafReadSlot";
    if (!requireSession(operation)) return kNil;
    const Object* object = objectOrRaise(oop, operation);
    if (!object) return kNil;
    if (object->format == kBytes) {
        raise(ErrorCode::kWrongFormat, std::string(operation) + ": " + std::to_string(oop) + " holds bytes");
        return kNil;
    }
    const size_t named = object->named.size();
    const size_t size = named + object->oops.size();
    if (index < 1 || static_cast<size_t>(index) > size) {
        raise(ErrorCode::kIndexOutOfRange,
              std::string(operation) + ": slot " + std::to_string(index) + " of " + std::to_string(size));
        return kNil;
    }
    const size_t at = static_cast<size_t>(index) - 1;
    return at < named ? object->named[at] : object->oops[at - named];
}

int opIsKindOf(OopType oop, OopType cls) {
    const char* operation = "ZafIsKindOf";
    if (!requireSession(operation)) return 0;
    OopType objectClass = classOfOrRaise(oop, operation);
    if (!objectClass || !classOrRaise(cls, operation)) return 0;
    if (!inheritsFrom(objectClass, cls)) return 0;
    return db().settings.kindOfTrue ? db().settings.kindOfTrue : 1;
}

}  // namespace zafdb
