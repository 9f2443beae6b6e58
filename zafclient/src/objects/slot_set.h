// A set of slots kept as bits, a page of them per 4,096 slots in use: a session that read a
// million objects remembers them in some hundred kilobytes rather than tens of megabytes.
#ifndef ZAFCLIENT_OBJECTS_SLOT_SET_H
#define ZAFCLIENT_OBJECTS_SLOT_SET_H

#include <array>
#include <cstdint>
#include <unordered_map>

namespace zafdb {

class SlotSet {
public:
    // True when slot was not in the set before.
    bool insert(uint32_t slot) {
        uint64_t& word = pages_[slot / kPageSlots][(slot % kPageSlots) / 64];
        const uint64_t bit = uint64_t{1} << (slot % 64);
        const bool added = (word & bit) == 0;
        word |= bit;
        return added;
    }
    size_t count(uint32_t slot) const {
        auto page = pages_.find(slot / kPageSlots);
        if (page == pages_.end()) return 0;
        return (page->second[(slot % kPageSlots) / 64] >> (slot % 64)) & 1;
    }
    void clear() { pages_.clear(); }

private:
    static constexpr uint32_t kPageSlots = 4096;
    std::unordered_map<uint32_t, std::array<uint64_t, kPageSlots / 64>> pages_;
};

}  // namespace zafdb

#endif  // ZAFCLIENT_OBJECTS_SLOT_SET_H
