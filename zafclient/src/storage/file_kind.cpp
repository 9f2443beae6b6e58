// What a file is, told from its bytes before SQLite opens it: SQLite, even only to read, may
// write another program's -shm (recovering its log) and checkpoint that log when it closes. Page
// 1 is read from the log when a committed frame there holds it, else from the file.
#include <array>
#include <cstdio>
#include <cstring>
#include <vector>

#include "file_state.h"

namespace zafdb::storage {

namespace {

// What is read of page 1: the file's header and the header of the schema's b-tree page.
constexpr size_t kPageHead = 108;
using PageHead = std::array<unsigned char, kPageHead>;

constexpr size_t kWalHeader = 32, kFrameHeader = 24;
constexpr uint32_t kWalMagic = 0x377f0682;  // its lowest bit: the checksums' byte order
constexpr unsigned char kLeafTablePage = 0x0D;

uint32_t bigEndian32(const unsigned char* bytes) {
    return uint32_t{bytes[0]} << 24 | uint32_t{bytes[1]} << 16 | uint32_t{bytes[2]} << 8 | bytes[3];
}

uint32_t littleEndian32(const unsigned char* bytes) {
    return uint32_t{bytes[3]} << 24 | uint32_t{bytes[2]} << 16 | uint32_t{bytes[1]} << 8 | bytes[0];
}

// A file closed when the reading ends; read only. The log is read with the C library: no lock
// lies on it.
struct Reader {
    std::FILE* file;
    explicit Reader(const std::string& path) : file(std::fopen(path.c_str(), "rb")) {}
    Reader(const Reader&) = delete;
    Reader& operator=(const Reader&) = delete;
    ~Reader() {
        if (file) std::fclose(file);
    }
    // Bytes read at offset: fewer at the file's end.
    size_t read(long offset, unsigned char* out, size_t count) const {
        if (std::fseek(file, offset, SEEK_SET) != 0) return 0;
        return std::fread(out, 1, count, file);
    }
};

// The database file is read through SQLite's own layer: where this process has it open already,
// closing a descriptor of its own would drop the locks SQLite holds on it (POSIX locks are the
// process's), which SQLite's layer keeps. Answers the bytes read, or -1 when it cannot be opened.
long readDatabaseHead(const std::string& path, PageHead& head) {
    sqlite3_vfs* vfs = sqlite3_vfs_find(nullptr);
    if (!vfs) return -1;
    std::vector<unsigned char> storage(static_cast<size_t>(vfs->szOsFile));
    auto* file = reinterpret_cast<sqlite3_file*>(storage.data());
    int flags = 0;
    if (vfs->xOpen(vfs, path.c_str(), file, SQLITE_OPEN_READONLY | SQLITE_OPEN_MAIN_DB, &flags) != SQLITE_OK) return -1;
    sqlite3_int64 size = 0;
    long read = -1;
    if (file->pMethods->xFileSize(file, &size) == SQLITE_OK) {
        read = static_cast<long>(size < static_cast<sqlite3_int64>(kPageHead) ? size : kPageHead);
        if (read > 0 && file->pMethods->xRead(file, head.data(), static_cast<int>(read), 0) != SQLITE_OK) read = -1;
    }
    file->pMethods->xClose(file);
    return read;
}

// The log's running checksum over data (a multiple of 8 bytes), words in the order the log says.
void checksum(const unsigned char* data, size_t size, bool bigEndianWords, uint32_t sum[2]) {
    for (size_t i = 0; i + 8 <= size; i += 8) {
        const uint32_t first = bigEndianWords ? bigEndian32(data + i) : littleEndian32(data + i);
        const uint32_t second = bigEndianWords ? bigEndian32(data + i + 4) : littleEndian32(data + i + 4);
        sum[0] += first + sum[1];
        sum[1] += second + sum[0];
    }
}

// Page 1 as the log's last commit left it, when a frame of a committed transaction holds it.
bool pageOneInLog(const std::string& path, PageHead& head) {
    Reader log(path + "-wal");
    unsigned char header[kWalHeader];
    if (!log.file || log.read(0, header, kWalHeader) != kWalHeader) return false;
    const uint32_t magic = bigEndian32(header);
    if ((magic & ~1u) != kWalMagic) return false;
    const bool bigEndianWords = magic & 1u;
    const uint32_t pageSize = bigEndian32(header + 8);
    if (pageSize < 512 || pageSize > 65536 || (pageSize & (pageSize - 1))) return false;
    uint32_t sum[2] = {0, 0};
    checksum(header, 24, bigEndianWords, sum);
    if (sum[0] != bigEndian32(header + 24) || sum[1] != bigEndian32(header + 28)) return false;
    std::vector<unsigned char> frame(kFrameHeader + pageSize);
    bool found = false;
    PageHead pending{};
    bool pendingFound = false;
    for (long offset = kWalHeader;; offset += static_cast<long>(frame.size())) {
        if (log.read(offset, frame.data(), frame.size()) != frame.size()) break;
        // A frame of this generation of the log, whose checksum carries on the chain.
        if (std::memcmp(frame.data() + 8, header + 16, 8) != 0) break;
        checksum(frame.data(), 8, bigEndianWords, sum);
        checksum(frame.data() + kFrameHeader, pageSize, bigEndianWords, sum);
        if (sum[0] != bigEndian32(frame.data() + 16) || sum[1] != bigEndian32(frame.data() + 20)) break;
        if (bigEndian32(frame.data()) == 1) {
            std::memcpy(pending.data(), frame.data() + kFrameHeader, kPageHead);
            pendingFound = true;
        }
        // A commit's last frame says the database's size: what came before it is committed.
        if (bigEndian32(frame.data() + 4) != 0 && pendingFound) {
            head = pending;
            found = true;
        }
    }
    return found;
}

// A log or an index without its file: the file was moved or removed while a process had it open,
// and may still have. SQLite would make a file here and join that index, or drop that log. Any
// other file that cannot be read here is left to SQLite, which says why.
Status refuseOrphans(const std::string& path, const std::string& shown) {
    if (identityOf(path).known || !(identityOf(path + "-wal").known || identityOf(path + "-shm").known))
        return Status::success();
    return Status::failure(ErrorCode::kFileGone,
                           shown +
                               ": no such file, but its log (-wal) or index (-shm) is there: it was moved or "
                               "removed while open; put it back, or remove them once no process has it open");
}

}  // namespace

Status refuseForeign(const std::string& path, const std::string& shown) {
    PageHead head{};
    const long read = readDatabaseHead(path, head);
    if (read < 0) return refuseOrphans(path, shown);
    const auto size = static_cast<size_t>(read);
    auto isSqlite = [&] { return std::memcmp(head.data(), "SQLite format 3", 16) == 0; };
    // A file of ours says so in its own header once its first commit reached it: its log is read
    // only for files just made, and for others.
    const bool ours = size == kPageHead && isSqlite() && bigEndian32(head.data() + 68) == kApplicationId;
    if (ours || !pageOneInLog(path, head)) {
        if (size == 0) return Status::success();  // empty: made here
        if (size < kPageHead) head[0] = 0;
    }
    if (!isSqlite()) return Status::failure(ErrorCode::kFileNotADatabase, shown + ": " + sqlite3_errstr(SQLITE_NOTADB));
    const int64_t application = static_cast<int32_t>(bigEndian32(head.data() + 68));
    const int64_t format = static_cast<int32_t>(bigEndian32(head.data() + 60));
    const bool noTables = head[100] == kLeafTablePage && head[103] == 0 && head[104] == 0;
    if (application == 0 && noTables) return Status::success();  // an empty database: made here
    return refusedKind(shown, application, format);
}

Status refusedKind(const std::string& shown, int64_t application, int64_t format) {
    if (application != kApplicationId)
        return Status::failure(ErrorCode::kFileNotADatabase, shown + ": a SQLite database of another application");
    if (format > kFormatVersion)
        return Status::failure(ErrorCode::kFileNewerFormat, shown + ": format " + std::to_string(format) +
                                                                ", this library reads format " +
                                                                std::to_string(kFormatVersion) + " and older");
    return Status::success();
}

}  // namespace zafdb::storage
