// Reading what is committed: objects one at a time when asked for (as of the handle's view, from
// the images kept for views where a later commit replaced one), roots, the changes after a
// sequence.
#include <algorithm>
#include <cstdint>

#include "file_state.h"

namespace zafdb::storage {

namespace {

// The checksum must be stored as an integer: SQLite reads a NULL as 0, so without the type test a
// row lacking its checksum would be compared as if it had one. Column 6 exists only in the queries
// readObject uses when file.checksums is set.
bool checksumHolds(sqlite3_stmt* statement, const RowImage& row) {
    return sqlite3_column_type(statement, 6) == SQLITE_INTEGER &&
           sqlite3_column_int64(statement, 6) == rowChecksum(row);
}

// A damaged object is an error of its own, never data: other objects still read.
Status damaged(const FileState& file, OopType oop, const std::string& why) {
    return Status::failure(ErrorCode::kFileDamaged, file.path + ": object " + std::to_string(oop) + ": " + why);
}

// Needs a statement standing on a row whose columns are name, value and version in that order, as
// readRoot and readRoots select them.
StoredRoot rootOf(sqlite3_stmt* statement) {
    StoredRoot root;
    root.name = reinterpret_cast<const char*>(sqlite3_column_text(statement, 0));
    root.value = static_cast<OopType>(sqlite3_column_int64(statement, 1));
    root.version = static_cast<uint64_t>(sqlite3_column_int64(statement, 2));
    return root;
}

// The last commit a read of the handle sees: its view's, or the latest.
int64_t viewed(const FileState& file) {
    // INT64_MAX stands for no bound: every version passes `version <= ?2`, and the minimum taken
    // in changesSince leaves the stored sequence alone. A handle with heldView set gets it too.
    return file.view != 0 && !file.heldView ? static_cast<int64_t>(file.viewSequence) : INT64_MAX;
}

// The objects committed after sequence, up to the commit `upTo`: from the log where it reaches
// back so far, else by a scan of every object (which answers those of later commits too).
int changedObjects(FileState& file, uint64_t sequence, int64_t upTo, int64_t logFrom, std::vector<OopType>& out) {
    // The log serves only if it still has the first commit asked for. After sequence 7 that is
    // commit 8: with logFrom 8 the log is read, with logFrom 9 commit 8 is gone from it and the
    // objects are scanned.
    const bool logged = static_cast<int64_t>(sequence) + 1 >= logFrom;
    Statement& statement = logged ? file.loggedObjects : file.changedObjects;
    int rc = statement.prepare(file.db(), logged ? "SELECT objects FROM commits WHERE sequence > ?1 AND sequence <= ?2"
                                                 : "SELECT ref FROM objects WHERE version > ?1");
    if (rc != SQLITE_OK) return rc;
    StatementUse use(statement);
    sqlite3_bind_int64(use.get(), 1, static_cast<int64_t>(sequence));
    // The scan takes no upper bound because a row of objects tells only its latest version. An
    // object changed by commits 5 and 9 shows 9, so asking for 4 to 6 with a bound would lose the
    // change at 5.
    if (logged) sqlite3_bind_int64(use.get(), 2, upTo);
    while ((rc = sqlite3_step(use.get())) == SQLITE_ROW) {
        if (!logged) {
            out.push_back(static_cast<OopType>(sqlite3_column_int64(use.get(), 0)));
            continue;
        }
        // One row of the log holds the references of a whole commit.
        const std::vector<OopType> objects =
            decodeSlots(sqlite3_column_blob(use.get(), 0), sqlite3_column_bytes(use.get(), 0));
        out.insert(out.end(), objects.begin(), objects.end());
    }
    // An object changed by several commits is in several lists: {5, 9} and {9, 13} become {5, 9,
    // 13}. std::unique drops only neighbouring duplicates, so the sort must come first.
    std::sort(out.begin(), out.end());
    out.erase(std::unique(out.begin(), out.end()), out.end());
    return rc == SQLITE_DONE ? SQLITE_OK : rc;
}

// Roots are found by their version alone, without the log. There is no filter on the value, so a
// root whose value became 0, which readRoots leaves out, is still named here.
int changedRoots(FileState& file, uint64_t sequence, int64_t upTo, std::vector<std::string>& out) {
    int rc = file.changedRoots.prepare(file.db(),
                                       "SELECT name FROM roots WHERE version > ?1 AND version <= ?2 ORDER BY name");
    if (rc != SQLITE_OK) return rc;
    StatementUse use(file.changedRoots);
    sqlite3_bind_int64(use.get(), 1, static_cast<int64_t>(sequence));
    sqlite3_bind_int64(use.get(), 2, upTo);
    while ((rc = sqlite3_step(use.get())) == SQLITE_ROW)
        out.emplace_back(reinterpret_cast<const char*>(sqlite3_column_text(use.get(), 0)));
    return rc == SQLITE_DONE ? SQLITE_OK : rc;
}

}  // namespace

// Takes the newest image not above the view's bound: with the bound at 6, version 9 in objects and
// versions 5 and 3 in old_objects, it is version 5. Success with out empty means that no such
// object was found; out is filled only after every check has passed.
Status readObject(FileState& file, OopType oop, std::optional<StoredObject>& out) {
    return guarded("readObject", [&]() -> Status {
        out.reset();
        // One statement, so that no commit moves the image between the two tables meanwhile. A
        // file of the first format, which only a read-only handle leaves so, keeps no images.
        int rc = file.readObject.prepare(
            file.db(), file.keepsImages
                           ? "SELECT version, class, format, named, indexed, bytes, checksum FROM objects "
                             "WHERE ref = ?1 AND version <= ?2 UNION ALL "
                             "SELECT version, class, format, named, indexed, bytes, checksum FROM old_objects "
                             "WHERE ref = ?1 AND version <= ?2 ORDER BY 1 DESC LIMIT 1"
                       : file.checksums ? "SELECT version, class, format, named, indexed, bytes, checksum FROM objects "
                                          "WHERE ref = ?1 AND version <= ?2"
                                        : "SELECT version, class, format, named, indexed, bytes FROM objects "
                                          "WHERE ref = ?1 AND version <= ?2");
        if (rc != SQLITE_OK) return failed(file, rc, ErrorCode::kFileCannotRead);
        StatementUse use(file.readObject);
        sqlite3_bind_int64(use.get(), 1, oop);
        sqlite3_bind_int64(use.get(), 2, viewed(file));
        rc = sqlite3_step(use.get());
        if (rc == SQLITE_DONE) return viewStillKept(file);
        // The low byte of an extended SQLite code is its primary code: 267 & 0xFF is 11,
        // SQLITE_CORRUPT. This test must precede the general one, or damage to one object would be
        // reported as a failed read of the file.
        if ((rc & 0xFF) == SQLITE_CORRUPT) return damaged(file, oop, sqlite3_errstr(rc));
        if (rc != SQLITE_ROW) return failed(file, rc, ErrorCode::kFileCannotRead);
        sqlite3_stmt* row = use.get();
        // All the queries select the first six columns in the same order, so one call serves each;
        // none selects ref, hence oop is passed in.
        const RowImage stored = storedRow(row, 0, oop);
        // Tested before the parts are decoded, so that a mismatching image is never taken apart.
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
        // Asked after the row is read: a view lost during the read would go unnoticed if it were
        // asked before.
        Status kept = viewStillKept(file);
        if (kept.ok()) out = std::move(object);
        return kept;
    });
}

// A name without a row is a success with out empty. The query bounds no version and filters no
// value, so a root of value 0 is returned as well.
Status readRoot(FileState& file, const std::string& name, std::optional<StoredRoot>& out) {
    return guarded("readRoot", [&]() -> Status {
        out.reset();
        int rc = file.readRoot.prepare(file.db(), "SELECT name, value, version FROM roots WHERE name = ?1");
        if (rc != SQLITE_OK) return failed(file, rc, ErrorCode::kFileCannotRead);
        StatementUse use(file.readRoot);
        // SQLITE_STATIC makes SQLite use the caller's characters in place, so name must stay
        // unchanged until the step is done.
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
        // One read transaction gives the sequence, log_from, the log and the roots from the same
        // state of the file. Otherwise a commit between the reads could move them apart, such as
        // the log being cut after it was chosen.
        Transaction transaction(file, Transaction::Kind::kRead);
        int rc = transaction.begin();
        int64_t last = 0, logFrom = 0;
        if (rc == SQLITE_OK) rc = readMeta(file, "sequence", last);
        if (rc == SQLITE_OK) rc = readMeta(file, "log_from", logFrom);
        // With the file at 9 and the view at 6, the changes are asked for up to 6.
        last = std::min(last, viewed(file));
        if (rc == SQLITE_OK) rc = changedObjects(file, sequence, last, logFrom, out.objects);
        if (rc == SQLITE_OK) rc = changedRoots(file, sequence, last, out.roots);
        if (rc != SQLITE_OK) return failed(file, rc, ErrorCode::kFileCannotRead);
        // Passed as the next call's sequence, this continues where the lists end. Objects of later
        // commits that a scan already answered are then named again.
        out.sequence = static_cast<uint64_t>(last);
        return Status::success();
    });
}

}  // namespace zafdb::storage
