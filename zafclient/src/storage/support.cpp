// The helpers every part of the storage uses.
#include <sys/stat.h>

#include <cstdio>
#include <cstring>

#include "file_state.h"

namespace zafdb::storage {

int Statement::prepare(sqlite3* db, const char* sql) {
    if (statement_) return SQLITE_OK;
    return sqlite3_prepare_v3(db, sql, -1, SQLITE_PREPARE_PERSISTENT, &statement_, nullptr);
}

std::string described(const FileState& file, int rc) {
    return file.path + ": " + sqlite3_errstr(rc);
}

Status failed(const FileState& file, int rc, ErrorCode otherwise) {
    switch (rc & 0xFF) {
        case SQLITE_BUSY:
        case SQLITE_LOCKED:
            return Status::failure(ErrorCode::kFileBusy, file.path + ": another process held it for more than " +
                                                             std::to_string(file.busyTimeoutMs) + " ms");
        case SQLITE_READONLY:
            if (rc == SQLITE_READONLY_DBMOVED) return Status::failure(ErrorCode::kFileGone, file.path);
            return Status::failure(ErrorCode::kFileCannotWrite, described(file, rc));
        case SQLITE_NOTADB:
            return Status::failure(ErrorCode::kFileNotADatabase, described(file, rc));
        case SQLITE_CORRUPT:
            return Status::failure(ErrorCode::kFileCannotRead, described(file, rc));
        case SQLITE_CANTOPEN:
            return Status::failure(ErrorCode::kFileCannotOpen, described(file, rc));
        case SQLITE_NOMEM:
            return Status::failure(ErrorCode::kInternalError, described(file, rc));
        default:
            return Status::failure(otherwise, described(file, rc));
    }
}

FileIdentity identityOf(const std::string& path) {
    FileIdentity identity;
#ifndef _WIN32
    struct stat status;
    if (stat(path.c_str(), &status) == 0) {
        identity.known = true;
        identity.device = status.st_dev;
        identity.inode = status.st_ino;
    }
#else
    (void)path;
#endif
    return identity;
}

namespace {

bool stillNames(const FileIdentity& noted, const std::string& path) {
    if (!noted.known) return true;
    const FileIdentity now = identityOf(path);
    return now.known && now.device == noted.device && now.inode == noted.inode;
}

bool mainFileMoved(FileState& file) {
    int moved = 0;
    // A file system whose layer cannot tell answers no error here; SQLite still refuses a write
    // into a moved file (SQLITE_READONLY_DBMOVED).
    return sqlite3_file_control(file.db(), "main", SQLITE_FCNTL_HAS_MOVED, &moved) == SQLITE_OK && moved;
}

// The error's own text says so: no detail but the path.
constexpr const char* kFileMoved = "";

// What is no longer where the handle opened it, or null.
const char* whatMoved(FileState& file) {
    if (mainFileMoved(file)) return kFileMoved;
    if (!stillNames(file.log, file.path + "-wal")) return ": its log (-wal) was removed or replaced";
    if (!stillNames(file.index, file.path + "-shm")) return ": its index (-shm) was removed or replaced";
    return nullptr;
}

}  // namespace

void noteIdentities(FileState& file) {
    file.log = identityOf(file.path + "-wal");
    file.index = identityOf(file.path + "-shm");
}

bool moved(FileState& file) {
    return whatMoved(file) != nullptr;
}

Status checkStillThere(FileState& file) {
    const char* what = whatMoved(file);
    if (!what) return Status::success();
    // Commits still in the write-ahead log go into the file now, through this connection's own
    // descriptors: into the moved file, whose log keeps the old name; into the file at the path
    // when its log or index was removed, unless another process has made new ones since.
    const bool rescue =
        what == kFileMoved || (!identityOf(file.path + "-wal").known && !identityOf(file.path + "-shm").known);
    const int rc =
        rescue ? sqlite3_wal_checkpoint_v2(file.db(), "main", SQLITE_CHECKPOINT_TRUNCATE, nullptr, nullptr) : SQLITE_OK;
    // The moved file's log and index, all in it now, leave the old name to a file made there;
    // one that joined them would share them with this file.
    if (what == kFileMoved && rc == SQLITE_OK) {
        if (stillNames(file.log, file.path + "-wal")) std::remove((file.path + "-wal").c_str());
        if (stillNames(file.index, file.path + "-shm")) std::remove((file.path + "-shm").c_str());
    }
    return Status::failure(ErrorCode::kFileGone, file.path + what);
}

void tryLocksOnce(FileState& file) {
    sqlite3_busy_timeout(file.db(), 0);
}

bool readOnly(const FileState& file) {
    return sqlite3_db_readonly(file.db(), "main") == 1;
}

Status stillThere(FileState& file) {
    return guarded("stillThere", [&]() { return checkStillThere(file); });
}

int runOnce(FileState& file, Statement& statement, const char* sql, std::initializer_list<int64_t> values) {
    int rc = statement.prepare(file.db(), sql);
    if (rc != SQLITE_OK) return rc;
    StatementUse use(statement);
    int index = 1;
    for (int64_t value : values) sqlite3_bind_int64(use.get(), index++, value);
    return sqlite3_step(use.get());
}

int readMeta(FileState& file, const char* key, int64_t& value) {
    int rc = file.readMeta.prepare(file.db(), "SELECT value FROM meta WHERE key = ?1");
    if (rc != SQLITE_OK) return rc;
    StatementUse use(file.readMeta);
    sqlite3_bind_text(use.get(), 1, key, -1, SQLITE_STATIC);
    rc = sqlite3_step(use.get());
    if (rc != SQLITE_ROW) return rc == SQLITE_DONE ? SQLITE_CORRUPT : rc;
    value = sqlite3_column_int64(use.get(), 0);
    return SQLITE_OK;
}

int writeMeta(FileState& file, const char* key, int64_t value) {
    int rc = file.writeMeta.prepare(file.db(), "UPDATE meta SET value = ?2 WHERE key = ?1");
    if (rc != SQLITE_OK) return rc;
    StatementUse use(file.writeMeta);
    sqlite3_bind_text(use.get(), 1, key, -1, SQLITE_STATIC);
    sqlite3_bind_int64(use.get(), 2, value);
    rc = sqlite3_step(use.get());
    return rc == SQLITE_DONE ? SQLITE_OK : rc;
}

// Little-endian hosts hand SQLite the words as they lie in memory; others lay them out first.
constexpr bool kWordsAsStored = __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__;

Bytes slotBytes(const std::vector<OopType>& slots, std::vector<uint8_t>& scratch) {
    static const uint8_t kNothing = 0;
    const void* data = slots.empty() ? &kNothing : static_cast<const void*>(slots.data());
    if (!kWordsAsStored && !slots.empty()) {
        scratch.resize(slots.size() * 4);
        for (size_t i = 0; i < slots.size(); ++i)
            for (int b = 0; b < 4; ++b) scratch[i * 4 + b] = static_cast<uint8_t>(slots[i] >> (8 * b));
        data = scratch.data();
    }
    return {data, slots.size() * 4};
}

void bindSlots(sqlite3_stmt* statement, int index, const std::vector<OopType>& slots, std::vector<uint8_t>& scratch) {
    const Bytes bytes = slotBytes(slots, scratch);
    sqlite3_bind_blob(statement, index, bytes.data, static_cast<int>(bytes.size), SQLITE_STATIC);
}

std::vector<OopType> decodeSlots(const void* data, int size) {
    const auto* bytes = static_cast<const uint8_t*>(data);
    std::vector<OopType> slots(bytes ? static_cast<size_t>(size) / 4 : 0);
    if (kWordsAsStored) {
        if (!slots.empty()) std::memcpy(slots.data(), bytes, slots.size() * 4);
        return slots;
    }
    for (size_t i = 0; i < slots.size(); ++i)
        for (int b = 0; b < 4; ++b) slots[i] |= static_cast<OopType>(bytes[i * 4 + b]) << (8 * b);
    return slots;
}

}  // namespace zafdb::storage
