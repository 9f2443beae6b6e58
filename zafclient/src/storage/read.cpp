// Reading what is committed: objects one at a time when asked for, roots, the changes after a
// sequence, and snapshots that hold a session's view still.
#include <algorithm>

#include "file_state.h"

namespace zafdb::storage {

namespace {

// A read transaction for the statements of one call, unless a snapshot already holds one.
class ReadTransaction {
public:
    explicit ReadTransaction(FileState& file) : file_(file) {}
    ReadTransaction(const ReadTransaction&) = delete;
    ReadTransaction& operator=(const ReadTransaction&) = delete;
    ~ReadTransaction() {
        if (open_) runOnce(file_, file_.commit, "COMMIT");
    }
    int begin() {
        if (file_.inSnapshot) return SQLITE_OK;
        int rc = runOnce(file_, file_.begin, "BEGIN");
        open_ = rc == SQLITE_DONE;
        return open_ ? SQLITE_OK : rc;
    }

private:
    FileState& file_;
    bool open_ = false;
};

bool checksumHolds(sqlite3_stmt* statement, const RowImage& row) {
    return sqlite3_column_type(statement, 6) == SQLITE_INTEGER &&
           sqlite3_column_int64(statement, 6) == rowChecksum(row);
}

// A damaged object is an error of its own, never data: other objects still read.
Status damaged(const FileState& file, OopType oop, const std::string& why) {
    return Status::failure(ErrorCode::kFileDamaged, file.path + ": object " + std::to_string(oop) + ": " + why);
}

StoredRoot rootOf(sqlite3_stmt* statement) {
    StoredRoot root;
    root.name = reinterpret_cast<const char*>(sqlite3_column_text(statement, 0));
    root.value = static_cast<OopType>(sqlite3_column_int64(statement, 1));
    root.version = static_cast<uint64_t>(sqlite3_column_int64(statement, 2));
    return root;
}

// The objects committed after sequence: from the log where it reaches back so far, else by a
// scan of every object.
int changedObjects(FileState& file, uint64_t sequence, int64_t logFrom, std::vector<OopType>& out) {
    const bool logged = static_cast<int64_t>(sequence) + 1 >= logFrom;
    Statement& statement = logged ? file.loggedObjects : file.changedObjects;
    int rc = statement.prepare(file.db(), logged ? "SELECT objects FROM commits WHERE sequence > ?1"
                                                 : "SELECT ref FROM objects WHERE version > ?1");
    if (rc != SQLITE_OK) return rc;
    StatementUse use(statement);
    sqlite3_bind_int64(use.get(), 1, static_cast<int64_t>(sequence));
    while ((rc = sqlite3_step(use.get())) == SQLITE_ROW) {
        if (!logged) {
            out.push_back(static_cast<OopType>(sqlite3_column_int64(use.get(), 0)));
            continue;
        }
        const std::vector<OopType> objects =
            decodeSlots(sqlite3_column_blob(use.get(), 0), sqlite3_column_bytes(use.get(), 0));
        out.insert(out.end(), objects.begin(), objects.end());
    }
    std::sort(out.begin(), out.end());
    out.erase(std::unique(out.begin(), out.end()), out.end());
    return rc == SQLITE_DONE ? SQLITE_OK : rc;
}

int changedRoots(FileState& file, uint64_t sequence, std::vector<std::string>& out) {
    int rc = file.changedRoots.prepare(file.db(), "SELECT name FROM roots WHERE version > ?1 ORDER BY name");
    if (rc != SQLITE_OK) return rc;
    StatementUse use(file.changedRoots);
    sqlite3_bind_int64(use.get(), 1, static_cast<int64_t>(sequence));
    while ((rc = sqlite3_step(use.get())) == SQLITE_ROW)
        out.emplace_back(reinterpret_cast<const char*>(sqlite3_column_text(use.get(), 0)));
    return rc == SQLITE_DONE ? SQLITE_OK : rc;
}

}  // namespace

Status readObject(FileState& file, OopType oop, std::optional<StoredObject>& out) {
    return guarded("readObject", [&]() -> Status {
        out.reset();
        int rc = file.readObject.prepare(
            file.db(), file.checksums
                           ? "SELECT version, class, format, named, indexed, bytes, checksum FROM objects "
                             "WHERE ref = ?1"
                           : "SELECT version, class, format, named, indexed, bytes FROM objects WHERE ref = ?1");
        if (rc != SQLITE_OK) return failed(file, rc, ErrorCode::kFileCannotRead);
        StatementUse use(file.readObject);
        sqlite3_bind_int64(use.get(), 1, oop);
        rc = sqlite3_step(use.get());
        if (rc == SQLITE_DONE) return Status::success();
        if ((rc & 0xFF) == SQLITE_CORRUPT) return damaged(file, oop, sqlite3_errstr(rc));
        if (rc != SQLITE_ROW) return failed(file, rc, ErrorCode::kFileCannotRead);
        sqlite3_stmt* row = use.get();
        const RowImage stored = storedRow(row, 0, oop);
        if (file.checksums && !checksumHolds(row, stored))
            return damaged(file, oop, "its stored image does not match its checksum");
        StoredObject object;
        object.version = static_cast<uint64_t>(stored.version);
        object.image.oop = oop;
        object.image.cls = static_cast<OopType>(stored.cls);
        object.image.format = static_cast<uint8_t>(stored.format);
        object.image.named = decodeSlots(stored.named.data, static_cast<int>(stored.named.size));
        object.image.indexed = decodeSlots(stored.indexed.data, static_cast<int>(stored.indexed.size));
        const auto* bytes = static_cast<const uint8_t*>(stored.bytes.data);
        if (bytes) object.image.bytes.assign(bytes, bytes + stored.bytes.size);
        out = std::move(object);
        return Status::success();
    });
}

Status readRoot(FileState& file, const std::string& name, std::optional<StoredRoot>& out) {
    return guarded("readRoot", [&]() -> Status {
        out.reset();
        int rc = file.readRoot.prepare(file.db(), "SELECT name, value, version FROM roots WHERE name = ?1");
        if (rc != SQLITE_OK) return failed(file, rc, ErrorCode::kFileCannotRead);
        StatementUse use(file.readRoot);
        sqlite3_bind_text(use.get(), 1, name.data(), static_cast<int>(name.size()), SQLITE_STATIC);
        rc = sqlite3_step(use.get());
        if (rc == SQLITE_ROW) out = rootOf(use.get());
        return rc == SQLITE_ROW || rc == SQLITE_DONE ? Status::success() : failed(file, rc, ErrorCode::kFileCannotRead);
    });
}

Status readRoots(FileState& file, std::vector<StoredRoot>& out) {
    return guarded("readRoots", [&]() -> Status {
        out.clear();
        int rc =
            file.readRoots.prepare(file.db(), "SELECT name, value, version FROM roots WHERE value <> 0 ORDER BY name");
        if (rc != SQLITE_OK) return failed(file, rc, ErrorCode::kFileCannotRead);
        StatementUse use(file.readRoots);
        while ((rc = sqlite3_step(use.get())) == SQLITE_ROW) out.push_back(rootOf(use.get()));
        return rc == SQLITE_DONE ? Status::success() : failed(file, rc, ErrorCode::kFileCannotRead);
    });
}

Status changesSince(FileState& file, uint64_t sequence, Changes& out) {
    return guarded("changesSince", [&]() -> Status {
        out = Changes{};
        Status there = checkStillThere(file);
        if (!there.ok()) return there;
        ReadTransaction transaction(file);
        int rc = transaction.begin();
        int64_t last = 0, logFrom = 0;
        if (rc == SQLITE_OK) rc = readMeta(file, "sequence", last);
        if (rc == SQLITE_OK) rc = readMeta(file, "log_from", logFrom);
        if (rc == SQLITE_OK) rc = changedObjects(file, sequence, logFrom, out.objects);
        if (rc == SQLITE_OK) rc = changedRoots(file, sequence, out.roots);
        if (rc != SQLITE_OK) return failed(file, rc, ErrorCode::kFileCannotRead);
        out.sequence = static_cast<uint64_t>(last);
        return Status::success();
    });
}

Status beginSnapshot(FileState& file, uint64_t& sequence) {
    return guarded("beginSnapshot", [&]() -> Status {
        Status ended = endSnapshot(file);
        if (!ended.ok()) return ended;
        Status there = checkStillThere(file);
        if (!there.ok()) return there;
        int rc = runOnce(file, file.begin, "BEGIN");
        if (rc != SQLITE_DONE) return failed(file, rc, ErrorCode::kFileCannotRead);
        // The first read fixes what the snapshot sees.
        int64_t last = 0;
        rc = readMeta(file, "sequence", last);
        if (rc != SQLITE_OK) {
            runOnce(file, file.commit, "COMMIT");
            return failed(file, rc, ErrorCode::kFileCannotRead);
        }
        file.inSnapshot = true;
        sequence = static_cast<uint64_t>(last);
        return Status::success();
    });
}

Status endSnapshot(FileState& file) {
    return guarded("endSnapshot", [&]() -> Status {
        if (!file.inSnapshot) return Status::success();
        file.inSnapshot = false;
        int rc = runOnce(file, file.commit, "COMMIT");
        return rc == SQLITE_DONE ? Status::success() : failed(file, rc, ErrorCode::kFileCannotRead);
    });
}

}  // namespace zafdb::storage
