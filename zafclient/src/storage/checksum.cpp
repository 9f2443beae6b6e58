// The checksum each object's row carries, by which a read tells a damaged image from the one a
// commit wrote: SQLite keeps none of a row's contents. A 64-bit hash that takes eight bytes a
// step, each step a bijection of the state for a given word and of the word for a given state:
// any one word changed changes the sum, and any other damage escapes it once in 2^64.
#include "file_state.h"

namespace zafdb::storage {

namespace {

constexpr uint64_t kPrime1 = 0x9E3779B185EBCA87;
constexpr uint64_t kPrime2 = 0xC2B2AE3D27D4EB4F;
constexpr uint64_t kPrime3 = 0x165667B19E3779F9;
constexpr uint64_t kPrime4 = 0x85EBCA77C2B2AE63;
constexpr uint64_t kPrime5 = 0x27D4EB2F165667C5;

constexpr uint64_t rotl(uint64_t value, int bits) {
    return (value << bits) | (value >> (64 - bits));
}

class RowHash {
public:
    void add(const void* data, size_t size) {
        const auto* bytes = static_cast<const uint8_t*>(data);
        for (; size >= 8; bytes += 8, size -= 8) {
            uint64_t word = 0;
            for (int b = 0; b < 8; ++b) word |= static_cast<uint64_t>(bytes[b]) << (8 * b);
            addWord(word);
        }
        for (; size > 0; ++bytes, --size) state_ = rotl(state_ ^ (*bytes * kPrime5), 11) * kPrime1;
    }
    // A number as its eight bytes, least significant first, whatever the host's order.
    void addNumber(uint64_t value) { addWord(value); }
    // A part with its length first: bytes moved from one part into the next change the sum.
    void addPart(const Bytes& part) {
        addNumber(part.size);
        if (part.size) add(part.data, part.size);
    }
    uint64_t value() const {
        uint64_t h = state_;
        h = (h ^ (h >> 33)) * kPrime2;
        h = (h ^ (h >> 29)) * kPrime3;
        return h ^ (h >> 32);
    }

private:
    void addWord(uint64_t word) {
        state_ = rotl(state_ ^ (rotl(word * kPrime2, 31) * kPrime1), 27) * kPrime1 + kPrime4;
    }

    uint64_t state_ = kPrime5;
};

Bytes blobOf(sqlite3_stmt* statement, int column) {
    const void* data = sqlite3_column_blob(statement, column);
    return {data, data ? static_cast<size_t>(sqlite3_column_bytes(statement, column)) : 0};
}

}  // namespace

RowImage storedRow(sqlite3_stmt* statement, int first, int64_t ref) {
    RowImage row;
    row.ref = ref;
    row.version = sqlite3_column_int64(statement, first);
    row.cls = sqlite3_column_int64(statement, first + 1);
    row.format = sqlite3_column_int64(statement, first + 2);
    row.named = blobOf(statement, first + 3);
    row.indexed = blobOf(statement, first + 4);
    row.bytes = blobOf(statement, first + 5);
    return row;
}

int64_t rowChecksum(const RowImage& row) {
    RowHash hash;
    for (int64_t number : {row.ref, row.version, row.cls, row.format}) hash.addNumber(static_cast<uint64_t>(number));
    for (const Bytes* part : {&row.named, &row.indexed, &row.bytes}) hash.addPart(*part);
    return static_cast<int64_t>(hash.value());
}

}  // namespace zafdb::storage
