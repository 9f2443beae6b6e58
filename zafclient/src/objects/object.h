// An object of the database, as the store keeps it and as a commit writes it.
#ifndef ZAFCLIENT_OBJECT_H
#define ZAFCLIENT_OBJECT_H

#include <cstdint>
#include <memory>
#include <vector>

#include "objects/references.h"

namespace zafdb {

// Object formats, as ZafObjInfo.bits carries them.
enum Format : uint8_t { kPointers = 0, kBytes = 1, kFormat2 = 2 };

// What a kind of object builds over its own contents when first asked, to find its elements
// without a search (the language's dictionaries and sets). It lives in memory only, never in
// a store, and describes the contents it was built from: every copy of the object starts
// without one, and every change through writable drops it.
struct ContentsIndex {
    virtual ~ContentsIndex() = default;
};

class IndexSlot {
public:
    IndexSlot() = default;
    IndexSlot(const IndexSlot&) {}
    IndexSlot& operator=(const IndexSlot&) {
        index_.reset();
        return *this;
    }
    IndexSlot(IndexSlot&&) = default;
    IndexSlot& operator=(IndexSlot&&) = default;
    ~IndexSlot() = default;

    ContentsIndex* get() const { return index_.get(); }
    void set(std::unique_ptr<ContentsIndex> index) { index_ = std::move(index); }
    std::unique_ptr<ContentsIndex> take() { return std::move(index_); }
    void reset() { index_.reset(); }

private:
    std::unique_ptr<ContentsIndex> index_;
};

struct Object {
    OopType cls = kObjectClass;
    uint8_t format = kPointers;
    std::vector<OopType> named;
    std::vector<OopType> oops;    // indexed part of pointer formats
    std::vector<uint8_t> bytes;   // indexed part of the byte format
    uint32_t collectionMark = 0;  // the number of the last collection that found it live
    mutable IndexSlot index;      // built by the reader that asks for one
};

}  // namespace zafdb

#endif  // ZAFCLIENT_OBJECT_H
