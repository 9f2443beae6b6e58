// The object information that one ZafFetchObjInfo call gives, and the contents it preloads.
#ifndef TOVIZAF_OBJECT_INFO_H
#define TOVIZAF_OBJECT_INFO_H

#include <cstddef>

#include "bridge.h"

// The words of the client library's record that the report needs, decoded.
struct ObjectInfo {
    int32_t namedSize;
    OopType objClass;
    int32_t objSize;  // named plus indexed
    uint16_t bits;    // bits 13-15 the format, bit 11 the collection flag
};

// The record is little-endian whatever the host.
inline uint32_t loadLittleEndian(const uint8_t* at, int width) {
    uint32_t value = 0;
    for (int i = 0; i < width; ++i) value |= static_cast<uint32_t>(at[i]) << (8 * i);
    return value;
}

inline ObjectInfo decodeObjectInfo(const ZafObjInfo& record) {
    const uint8_t* raw = reinterpret_cast<const uint8_t*>(&record);
    return {static_cast<int32_t>(loadLittleEndian(raw + offsetof(ZafObjInfo, namedSize), 4)),
            loadLittleEndian(raw + offsetof(ZafObjInfo, objClass), 4),
            static_cast<int32_t>(loadLittleEndian(raw + offsetof(ZafObjInfo, objSize), 4)),
            static_cast<uint16_t>(loadLittleEndian(raw + offsetof(ZafObjInfo, bits), 2))};
}

// Writes the preloaded contents of a heap object of format 0, 1 or 2, and its decoded value.
// Non-zero: an exit has traced and released; return the code.
ReturnCode fillByteContents(OopType oop, const ObjectInfo& info, int64_t indexedSize, jobject report);
ReturnCode fillPointerContents(OopType oop, const ObjectInfo& info, jobject report);

#endif  // TOVIZAF_OBJECT_INFO_H
