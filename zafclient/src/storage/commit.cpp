// Writing: a commit as one SQLite transaction with a version check per object and root, and
// slots reserved through the file so that no two processes hand out one reference.
#include <algorithm>
#include <unordered_set>

#include "file_state.h"
#include "objects/references.h"

namespace zafdb::storage {

namespace {

// Slots above this do not fit a reference (slot << 2 | 1 in 32 bits).
constexpr int64_t kSlotLimit = int64_t{1} << 30;

// The slot sits above the two tag bits: slot 5 is 5 << 2 | 1 = 21, which passes. The test oop > 1
// turns away 1, the reference that slot 0 would have.
bool isHeapReference(OopType oop) {
    return (oop & kHeapTagMask) == kHeapTag && oop > 1;
}

// A request names each object once, by a reference of a client's object the file handed out;
// sorted answers the references in order, for the log.
Status checkRequest(const FileState& file, const CommitRequest& request, int64_t nextSlot,
                    std::vector<OopType>& sorted) {
    // The checks run before anything is written, so a refused request has touched no row. The
    // caller passes the next_slot it read in its own write transaction.
    sorted.clear();
    sorted.reserve(request.objects.size());
    for (const ObjectWrite& write : request.objects) {
        const OopType oop = write.image.oop;
        if (!isHeapReference(oop) || slotOf(oop) >= nextSlot)
            return Status::failure(ErrorCode::kBadArgument,
                                   file.path + ": " + std::to_string(oop) + " is no reference the file handed out");
        // Slots below firstSlot belong to the file's fixed objects, which no commit may replace.
        if (slotOf(oop) < file.firstSlot)
            return Status::failure(ErrorCode::kReadOnly, file.path + ": " + std::to_string(oop) + " is a fixed object");
        sorted.push_back(oop);
    }
    std::sort(sorted.begin(), sorted.end());
    // Sorting puts equal references side by side, so one pass finds a repeat. Let through, the
    // second write would meet the row already at this commit's version and be reported as a
    // conflict with another commit.
    const auto twice = std::adjacent_find(sorted.begin(), sorted.end());
    if (twice != sorted.end())
        return Status::failure(ErrorCode::kBadArgument,
                               file.path + ": " + std::to_string(*twice) + " is written twice in one commit");
    std::unordered_set<std::string> names;
    for (const RootWrite& root : request.roots)
        if (root.name.empty() || !names.insert(root.name).second)
            return Status::failure(ErrorCode::kBadArgument,
                                   file.path + ": root '" + root.name + "' is empty or set twice in one commit");
    return Status::success();
}

// Binds the image's columns and the checksum of the row they make with ref and version.
void bindImage(FileState& file, sqlite3_stmt* statement, const ObjectImage& image, int64_t version) {
    // SQLite stores NULL when a blob is bound from a null pointer. An object without bytes
    // therefore points at this one byte with size 0, which stores an empty blob; it is static
    // because the binding outlives this function.
    static const uint8_t kNothing = 0;
    RowImage row;
    row.ref = image.oop;
    row.version = version;
    row.cls = image.cls;
    row.format = image.format;
    // Named and indexed slots get a scratch buffer each. Both are bound SQLITE_STATIC, so SQLite
    // reads them only at the step, and they must not be overwritten before then.
    row.named = slotBytes(image.named, file.namedScratch);
    row.indexed = slotBytes(image.indexed, file.indexedScratch);
    row.bytes = {image.bytes.empty() ? &kNothing : image.bytes.data(), image.bytes.size()};
    sqlite3_bind_int64(statement, 3, image.cls);
    sqlite3_bind_int(statement, 4, image.format);
    sqlite3_bind_blob(statement, 5, row.named.data, static_cast<int>(row.named.size), SQLITE_STATIC);
    sqlite3_bind_blob(statement, 6, row.indexed.data, static_cast<int>(row.indexed.size), SQLITE_STATIC);
    sqlite3_bind_blob(statement, 7, row.bytes.data, static_cast<int>(row.bytes.size), SQLITE_STATIC);
    // The sum covers ref and version as well as the contents, so row has to carry the same two
    // values the caller binds as parameters 1 and 2. Otherwise a later check of the row would take
    // it for damaged.
    sqlite3_bind_int64(statement, 9, rowChecksum(row));
}

// Writes one object at version; conflict when the file holds another version than it began from.
int writeObject(FileState& file, const ObjectWrite& write, int64_t version, bool& conflict) {
    // basedOn decides between insert and update. An update names the version it began from: if the
    // write is based on 7 and the row is now at 9, the WHERE clause matches nothing, no row
    // changes, and that is the conflict.
    const bool isNew = write.basedOn == kNeverCommitted;
    Statement& statement = isNew ? file.insertObject : file.updateObject;
    int rc = statement.prepare(
        file.db(), isNew ? "INSERT INTO objects (ref, version, class, format, named, indexed, bytes, checksum) "
                           "VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?9)"
                         : "UPDATE objects SET version = ?2, class = ?3, format = ?4, named = ?5, indexed = ?6, "
                           "bytes = ?7, checksum = ?9 WHERE ref = ?1 AND version = ?8");
    if (rc != SQLITE_OK) return rc;
    // The image replaced stays while a view reads it.
    if (!isNew) rc = keepReplaced(file, write.image.oop, static_cast<int64_t>(write.basedOn), version);
    if (rc != SQLITE_OK) return rc;
    StatementUse use(statement);
    sqlite3_bind_int64(use.get(), 1, write.image.oop);
    sqlite3_bind_int64(use.get(), 2, version);
    bindImage(file, use.get(), write.image, version);
    if (!isNew) sqlite3_bind_int64(use.get(), 8, static_cast<int64_t>(write.basedOn));
    rc = sqlite3_step(use.get());
    // An insert conflicts when the reference already has a row. That test needs SQLite's extended
    // result codes on the connection; the plain code SQLITE_CONSTRAINT would be answered as an
    // error instead.
    conflict = isNew ? rc == SQLITE_CONSTRAINT_PRIMARYKEY : rc == SQLITE_DONE && sqlite3_changes(file.db()) == 0;
    // A conflict is answered as SQLITE_OK with the flag set, so that the caller can go on and
    // collect the others.
    return rc == SQLITE_DONE || conflict ? SQLITE_OK : rc;
}

// Follows the same insert-or-update version check as writeObject, keyed by name. Unlike there, the
// value replaced is not kept for older views.
int writeRoot(FileState& file, const RootWrite& write, int64_t version, bool& conflict) {
    const bool isNew = write.basedOn == kNeverCommitted;
    Statement& statement = isNew ? file.insertRoot : file.updateRoot;
    int rc = statement.prepare(file.db(), isNew ? "INSERT INTO roots (name, value, version) VALUES (?1, ?2, ?3)"
                                                : "UPDATE roots SET value = ?2, version = ?3 "
                                                  "WHERE name = ?1 AND version = ?4");
    if (rc != SQLITE_OK) return rc;
    StatementUse use(statement);
    sqlite3_bind_text(use.get(), 1, write.name.data(), static_cast<int>(write.name.size()), SQLITE_STATIC);
    sqlite3_bind_int64(use.get(), 2, write.value);
    sqlite3_bind_int64(use.get(), 3, version);
    if (!isNew) sqlite3_bind_int64(use.get(), 4, static_cast<int64_t>(write.basedOn));
    rc = sqlite3_step(use.get());
    conflict = isNew ? rc == SQLITE_CONSTRAINT_PRIMARYKEY : rc == SQLITE_DONE && sqlite3_changes(file.db()) == 0;
    return rc == SQLITE_DONE || conflict ? SQLITE_OK : rc;
}

// The commit's objects in the log, and the log kept short.
int logCommit(FileState& file, int64_t version, const std::vector<OopType>& sorted) {
    int rc = file.logCommit.prepare(file.db(), "INSERT INTO commits (sequence, objects) VALUES (?1, ?2)");
    if (rc != SQLITE_OK) return rc;
    {
        StatementUse use(file.logCommit);
        sqlite3_bind_int64(use.get(), 1, version);
        // namedScratch is free again here, as the steps that read the object images from it are
        // done.
        bindSlots(use.get(), 2, sorted, file.namedScratch);
        rc = sqlite3_step(use.get());
        if (rc != SQLITE_DONE) return rc;
    }
    if (version % kLogPruneEvery != 0 || version <= kLogKept) return SQLITE_OK;
    // The newest kLogKept entries stay. If that were 100, version 500 would give 401, leaving 401
    // to 500.
    const int64_t from = version - kLogKept + 1;
    rc = file.pruneLog.prepare(file.db(), "DELETE FROM commits WHERE sequence < ?1");
    if (rc != SQLITE_OK) return rc;
    {
        StatementUse use(file.pruneLog);
        sqlite3_bind_int64(use.get(), 1, from);
        rc = sqlite3_step(use.get());
        if (rc != SQLITE_DONE) return rc;
    }
    // Written in the same transaction as the delete, so log_from and the rows left in the log
    // agree.
    return writeMeta(file, "log_from", from);
}

std::string conflictText(const FileState& file, const CommitResult& result) {
    return file.path + ": " + std::to_string(result.conflicts.size()) + " objects and " +
           std::to_string(result.rootConflicts.size()) + " roots were changed by another commit";
}

// Checks, writes, logs and registers the view in one transaction. Returns ahead of
// transaction.commit() leave it uncommitted, so rows written before a conflict or an error turned
// up are not published.
Status writeAll(FileState& file, const CommitRequest& request, CommitResult& out) {
    // Every commit is synced before it answers: a connection whose sync could not be set back
    // after an unsynced transaction writes nothing.
    if (file.unsynced) file.unsynced = runOnce(file, file.syncFull, "PRAGMA synchronous = FULL") != SQLITE_DONE;
    if (file.unsynced) return failed(file, SQLITE_NOMEM, ErrorCode::kFileCannotWrite);
    WriteTransaction transaction(file);
    int rc = transaction.begin();
    int64_t sequence = 0, nextSlot = 0;
    // Both numbers are read inside the write transaction, so the new version and the slot check
    // rest on the same state of the file that the rows are written to.
    if (rc == SQLITE_OK) rc = readMeta(file, "sequence", sequence);
    if (rc == SQLITE_OK) rc = readMeta(file, "next_slot", nextSlot);
    if (rc != SQLITE_OK) return failed(file, rc, ErrorCode::kFileCannotWrite);
    std::vector<OopType> sorted;
    Status valid = checkRequest(file, request, nextSlot, sorted);
    if (!valid.ok()) return valid;
    // Objects and roots of one commit share one version. With sequence at 41 they are stamped 42,
    // the log entry is 42, and sequence becomes 42.
    const int64_t version = sequence + 1;
    for (const ObjectWrite& write : request.objects) {
        bool conflict = false;
        rc = writeObject(file, write, version, conflict);
        if (rc != SQLITE_OK) return failed(file, rc, ErrorCode::kFileCannotWrite);
        // The loop carries on past a conflict, so the caller gets the full list of objects and
        // roots to reread, not just the first.
        if (conflict) out.conflicts.push_back(write.image.oop);
    }
    for (const RootWrite& write : request.roots) {
        bool conflict = false;
        rc = writeRoot(file, write, version, conflict);
        if (rc != SQLITE_OK) return failed(file, rc, ErrorCode::kFileCannotWrite);
        if (conflict) out.rootConflicts.push_back(write.name);
    }
    if (!out.conflicts.empty() || !out.rootConflicts.empty())
        return Status::failure(ErrorCode::kFileConflict, conflictText(file, out));
    rc = logCommit(file, version, sorted);
    if (rc == SQLITE_OK) rc = writeMeta(file, "sequence", version);
    // The handle's view reads this commit from now on; now and then the views of processes that
    // ended are looked for.
    int64_t view = 0;
    // The new view goes into a local variable: its row is part of this transaction and counts only
    // once that commits.
    if (rc == SQLITE_OK && (file.view != 0 || file.viewLost)) rc = placeView(file, version, view);
    if (rc == SQLITE_OK && version % kDeadViewsEvery == 0) rc = dropDeadViews(file);
    if (rc == SQLITE_OK) rc = transaction.commit();
    if (rc != SQLITE_OK) return failed(file, rc, ErrorCode::kFileCannotWrite);
    // The handle's fields change only after the commit has succeeded; after a failure they still
    // describe the view it had before. Zero means that no view was placed.
    if (view != 0) {
        file.view = view;
        file.viewSequence = static_cast<uint64_t>(version);
        file.viewLost = false;
    }
    out.sequence = static_cast<uint64_t>(version);
    return Status::success();
}

Status reserveHere(FileState& file, uint32_t count, uint32_t& first) {
    // Declared before the transaction and so destroyed after it: SQLite refuses to change the
    // synchronous setting inside a transaction.
    WithoutOwnSync unsynced(file);
    WriteTransaction transaction(file);
    int rc = transaction.begin();
    int64_t next = 0;
    if (rc == SQLITE_OK) rc = readMeta(file, "next_slot", next);
    if (rc != SQLITE_OK) return failed(file, rc, ErrorCode::kFileCannotWrite);
    // The sum is taken in 64 bits and cannot wrap. With 10 slots left, a request for 10 passes and
    // one for 11 is refused whole; nothing is handed out in part.
    if (next + count > kSlotLimit)
        return Status::failure(ErrorCode::kFileOutOfReferences, file.path + ": " + std::to_string(kSlotLimit - next) +
                                                                    " left, " + std::to_string(count) + " asked for");
    rc = writeMeta(file, "next_slot", next + count);
    if (rc == SQLITE_OK) rc = transaction.commit();
    if (rc != SQLITE_OK) return failed(file, rc, ErrorCode::kFileCannotWrite);
    // Set only once the new next_slot is committed. With next at 500 and count 20 the caller owns
    // 500 to 519, and the next reservation starts at 520.
    first = static_cast<uint32_t>(next);
    return Status::success();
}

int findSymbolHere(FileState& file, const std::string& name, OopType& out) {
    // A name without a symbol is no error: the answer is SQLITE_OK with out at 0, so callers have
    // to test both.
    out = 0;
    int rc = file.findSymbol.prepare(file.db(), "SELECT ref FROM symbols WHERE name = ?1");
    if (rc != SQLITE_OK) return rc;
    StatementUse use(file.findSymbol);
    // Bound as a blob, just as insertSymbol does. SQLite never finds a text value equal to a blob,
    // so changing one of the two alone would make stored names impossible to find.
    sqlite3_bind_blob(use.get(), 1, name.data(), static_cast<int>(name.size()), SQLITE_STATIC);
    rc = sqlite3_step(use.get());
    if (rc == SQLITE_ROW) out = static_cast<OopType>(sqlite3_column_int64(use.get(), 0));
    return rc == SQLITE_ROW || rc == SQLITE_DONE ? SQLITE_OK : rc;
}

int insertSymbol(FileState& file, const std::string& name, OopType oop) {
    int rc = file.insertSymbol.prepare(file.db(), "INSERT INTO symbols (name, ref) VALUES (?1, ?2)");
    if (rc != SQLITE_OK) return rc;
    StatementUse use(file.insertSymbol);
    sqlite3_bind_blob(use.get(), 1, name.data(), static_cast<int>(name.size()), SQLITE_STATIC);
    sqlite3_bind_int64(use.get(), 2, oop);
    rc = sqlite3_step(use.get());
    return rc == SQLITE_DONE ? SQLITE_OK : rc;
}

// The name is looked up inside the write transaction that would insert it. Of two processes
// interning one name, the later finds the symbol of the earlier and takes its reference, so a name
// keeps a single symbol.
Status internHere(FileState& file, const std::string& name, const ObjectImage& image, OopType& out) {
    WithoutOwnSync unsynced(file);
    WriteTransaction transaction(file);
    int rc = transaction.begin();
    int64_t nextSlot = 0;
    if (rc == SQLITE_OK) rc = readMeta(file, "next_slot", nextSlot);
    if (rc == SQLITE_OK) rc = findSymbolHere(file, name, out);
    if (rc != SQLITE_OK) return failed(file, rc, ErrorCode::kFileCannotWrite);
    // The symbol exists already: the caller gets its reference, the image offered is not stored,
    // and there is nothing to commit.
    if (out != 0) return Status::success();
    CommitRequest request;
    request.objects.push_back({image, kNeverCommitted});
    std::vector<OopType> sorted;
    Status valid = checkRequest(file, request, nextSlot, sorted);
    if (!valid.ok()) return valid;
    bool taken = false;
    // The row is written at kNeverCommitted, not at a new version: interning neither advances
    // sequence nor adds to the commit log.
    rc = writeObject(file, request.objects.front(), static_cast<int64_t>(kNeverCommitted), taken);
    if (rc == SQLITE_OK && taken)
        return Status::failure(ErrorCode::kBadArgument, file.path + ": " + std::to_string(image.oop) + " is taken");
    if (rc == SQLITE_OK) rc = insertSymbol(file, name, image.oop);
    if (rc == SQLITE_OK) rc = transaction.commit();
    if (rc != SQLITE_OK) return failed(file, rc, ErrorCode::kFileCannotWrite);
    out = image.oop;
    return Status::success();
}

// A handle whose view is a read transaction held: it cannot write the file at all.
Status readOnlyRefusal(const FileState& file) {
    return Status::failure(ErrorCode::kFileCannotWrite, file.path + ": attempt to write a readonly database");
}

// Inside a read transaction held as a view, nothing can be written: the file could only be read,
// or the lock was busy.
Status heldRefusal(const FileState& file) {
    // The two cases differ for the caller: a read-only handle will not be able to write later
    // either, while a busy one may succeed once its view has moved on.
    return readOnly(file) ? readOnlyRefusal(file) : failed(file, SQLITE_BUSY, ErrorCode::kFileBusy);
}

// A view held by a read transaction (the lock was busy when it moved) is let go for a commit,
// which registers it at its own commit; should the commit fail, the view reads no more until it
// moves on. A handle that cannot write keeps it.
Status letGoHeldView(FileState& file) {
    if (readOnly(file)) return readOnlyRefusal(file);
    // Both flags are set before COMMIT runs, so a failure there also leaves the view marked as
    // lost. In writeAll, viewLost is what makes a commit place a new view for the handle.
    file.heldView = false;
    file.viewLost = true;
    int rc = runOnce(file, file.commit, "COMMIT");
    return rc == SQLITE_DONE ? Status::success() : failed(file, rc, ErrorCode::kFileCannotRead);
}

}  // namespace

// Only reads, so unlike internSymbol it takes no write transaction and also works while the view
// is a held read transaction.
Status findSymbol(FileState& file, const std::string& name, OopType& out) {
    return guarded("findSymbol", [&]() -> Status {
        int rc = findSymbolHere(file, name, out);
        return rc == SQLITE_OK ? Status::success() : failed(file, rc, ErrorCode::kFileCannotRead);
    });
}

Status internSymbol(FileState& file, const std::string& name, const ObjectImage& image, OopType& out) {
    return guarded("internSymbol", [&]() -> Status {
        out = 0;
        Status there = checkStillThere(file);
        if (!there.ok()) return there;
        // A held view means a read transaction is already open on this connection, and SQLite does
        // not nest a second BEGIN in it.
        if (file.heldView) return heldRefusal(file);
        return internHere(file, name, image, out);
    });
}

Status commit(FileState& file, const CommitRequest& request, CommitResult& out) {
    return guarded("commit", [&]() -> Status {
        out = CommitResult{};
        Status status = checkStillThere(file);
        // A held view is given up only after the file is known to be there; if the file is gone,
        // the view stays as it was.
        if (status.ok() && file.heldView) status = letGoHeldView(file);
        if (!status.ok()) return status;
        status = writeAll(file, request, out);
        // The lists are handed out only with kFileConflict. After another failure, such as a write
        // error following two conflicts, they would be incomplete and are emptied.
        if (status.code != ErrorCode::kFileConflict) {
            out.conflicts.clear();
            out.rootConflicts.clear();
        }
        return status;
    });
}

Status reserveSlots(FileState& file, uint32_t count, uint32_t& first) {
    return guarded("reserveSlots", [&]() -> Status {
        // Refused before the file is touched: with a count of 0, first would name a slot that the
        // next caller gets.
        if (count == 0) return Status::failure(ErrorCode::kBadArgument, file.path + ": no slots asked for");
        Status there = checkStillThere(file);
        if (!there.ok()) return there;
        if (file.heldView) return heldRefusal(file);
        return reserveHere(file, count, first);
    });
}

}  // namespace zafdb::storage
