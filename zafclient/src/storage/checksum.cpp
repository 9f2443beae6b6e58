// The checksum each object's row carries (CRC-64 of the XZ format), by which a read tells a
// damaged image from the one a commit wrote: SQLite keeps none of a row's contents.
#include <array>

#include "file_state.h"

namespace zafdb::storage {

namespace {

constexpr uint64_t kPolynomial = 0xC96C5795D7870F42;  // reflected

constexpr std::array<uint64_t, 256> makeTable() {
    std::array<uint64_t, 256> table{};
    for (uint64_t byte = 0; byte < 256; ++byte) {
        uint64_t crc = byte;
        for (int bit = 0; bit < 8; ++bit) crc = (crc >> 1) ^ ((crc & 1) ? kPolynomial : 0);
        table[byte] = crc;
    }
    return table;
}

constexpr std::array<uint64_t, 256> kTable = makeTable();

class Crc64 {
public:
    void add(const void* data, size_t size) {
        const auto* bytes = static_cast<const uint8_t*>(data);
        for (size_t i = 0; i < size; ++i) crc_ = kTable[(crc_ ^ bytes[i]) & 0xFF] ^ (crc_ >> 8);
    }
    // A number as its eight bytes, least significant first, whatever the host's order.
    void addNumber(uint64_t value) {
        uint8_t bytes[8];
        for (int b = 0; b < 8; ++b) bytes[b] = static_cast<uint8_t>(value >> (8 * b));
        add(bytes, sizeof bytes);
    }
    // A part with its length first: bytes moved from one part into the next change the sum.
    void addPart(const Bytes& part) {
        addNumber(part.size);
        if (part.size) add(part.data, part.size);
    }
    uint64_t value() const { return ~crc_; }

private:
    uint64_t crc_ = ~uint64_t{0};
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
    Crc64 crc;
    for (int64_t number : {row.ref, row.version, row.cls, row.format}) crc.addNumber(static_cast<uint64_t>(number));
    for (const Bytes* part : {&row.named, &row.indexed, &row.bytes}) crc.addPart(*part);
    return static_cast<int64_t>(crc.value());
}

}  // namespace zafdb::storage
