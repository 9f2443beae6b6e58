// An object of the database, as the store keeps it and as a commit writes it.
#ifndef ZAFCLIENT_OBJECT_H
#define ZAFCLIENT_OBJECT_H

#include <cstdint>
#include <vector>

#include "objects/references.h"

namespace zafdb {

// Object formats, as ZafObjInfo.bits carries them.
enum Format : uint8_t { kPointers = 0, kBytes = 1, kFormat2 = 2 };

struct Object {
    OopType cls = kObjectClass;
    uint8_t format = kPointers;
    std::vector<OopType> named;
    std::vector<OopType> oops;    // indexed part of pointer formats
    std::vector<uint8_t> bytes;   // indexed part of the byte format
    uint32_t collectionMark = 0;  // the number of the last collection that found it live
};

}  // namespace zafdb

#endif  // ZAFCLIENT_OBJECT_H
