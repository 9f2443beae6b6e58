// What the storage's files share: the open file's state, prepared statements that reset
// themselves, SQLite's answers turned into errors of the catalogue, and the encoding of slots.
#ifndef ZAFCLIENT_STORAGE_FILE_STATE_H
#define ZAFCLIENT_STORAGE_FILE_STATE_H

#include <sqlite3.h>

#include <cstdint>
#include <initializer_list>
#include <string>
#include <vector>

#include "storage.h"

namespace zafdb::storage {

// A prepared statement, made on first use and kept while the file is open.
class Statement {
public:
    Statement() = default;
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;
    ~Statement() { sqlite3_finalize(statement_); }

    // Prepares sql once; answers SQLite's result.
    int prepare(sqlite3* db, const char* sql);
    sqlite3_stmt* get() const { return statement_; }

private:
    sqlite3_stmt* statement_ = nullptr;
};

// A statement's use: reset and unbound when the use ends, so that no read stays open.
class StatementUse {
public:
    explicit StatementUse(Statement& statement) : statement_(statement.get()) {}
    StatementUse(const StatementUse&) = delete;
    StatementUse& operator=(const StatementUse&) = delete;
    ~StatementUse() {
        sqlite3_reset(statement_);
        sqlite3_clear_bindings(statement_);
    }
    sqlite3_stmt* get() const { return statement_; }

private:
    sqlite3_stmt* statement_;
};

// The connection, closed last: every statement is finalized before it.
struct Connection {
    sqlite3* db = nullptr;
    Connection() = default;
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;
    ~Connection() { sqlite3_close_v2(db); }
};

// Which file a path names (its device and inode), as the file's log and index were at open: one
// put in place of either, or either removed, leaves this process and others in two logs.
struct FileIdentity {
    bool known = false;  // false where the path named nothing, or the platform cannot tell
    unsigned long long device = 0, inode = 0;
};

struct FileState {
    Connection connection;
    std::string path;
    int busyTimeoutMs = 0;
    OpenOptions options;
    uint32_t firstSlot = 0;  // the file's own, once open
    // The handle's view: its row in the registry of views and the commit it reads (0: none);
    // or, for a handle that cannot write the registry, a SQLite read transaction held.
    int64_t view = 0;
    uint64_t viewSequence = kNeverCommitted;
    bool heldView = false;
    // A view given up for a commit that then failed: reads fail until the view moves on.
    bool viewLost = false;
    bool keepsImages = true;  // false for a file of the first format, read-only here
    // False only for a file of the format before checksums that this handle may only read.
    bool checksums = true;
    Statement readObject, insertObject, updateObject, objectVersion;
    Statement readMeta, writeMeta;
    Statement readRoot, readRoots, insertRoot, updateRoot, deleteRoot, rootVersion;
    Statement changedObjects, loggedObjects, logCommit, pruneLog, changedRoots;
    Statement findSymbol, insertSymbol;
    Statement insertView, moveView, deleteView, readViews, keepReplaced, freeVersions, findView;
    FileIdentity log, index;  // the -wal and the -shm
    std::vector<uint8_t> namedScratch, indexedScratch;
    Statement begin, beginImmediate, commit, rollback;
    Statement syncNone, syncFull;  // the transactions that need no sync of their own (unsynced.cpp)
    bool unsynced = false;         // commits would not be synced: none is written

    sqlite3* db() const { return connection.db; }
};

// The path a server name stands for: decoded from modified UTF-8; a NUL, half a character or a
// name that ends in a separator is refused with kFileCannotOpen.
Status pathOfName(const std::string& name, std::string& path);
// The name SQLite is given for path: never taken as a URI.
std::string sqliteName(const std::string& path);
// Refuses, from its bytes and those of its log, a file that is no database of this library or
// one of a newer format, without SQLite opening it; shown names it in the error.
Status refuseForeign(const std::string& path, const std::string& shown);
// The refusal of a file whose header has this application id and format; success for one of ours.
Status refusedKind(const std::string& shown, int64_t application, int64_t format);

// SQLite's failure rc in file as an error of the catalogue; otherwise the error given.
Status failed(const FileState& file, int rc, ErrorCode otherwise);
// The file's path and SQLite's reason, the detail of every error.
std::string described(const FileState& file, int rc);
// kFileGone when the file at the path is no longer the one open, or its log or index was
// removed or replaced; the error says which.
Status checkStillThere(FileState& file);
// Which file path names now; unknown where it names none (or the platform cannot tell).
FileIdentity identityOf(const std::string& path);
// Notes which files the file's log and index are, once the connection has them open.
void noteIdentities(FileState& file);

// Runs a statement's first step, with the integers bound to ?1, ?2, ... in order: SQLite's result
// (SQLITE_DONE for a statement that answers no rows, SQLITE_ROW where it answers one).
int runOnce(FileState& file, Statement& statement, const char* sql, std::initializer_list<int64_t> values = {});
// The one integer a statement (a pragma) answers.
int readPragma(FileState& file, const char* sql, int64_t& value);
// Reads one integer from meta (sequence, next_slot, first_slot).
int readMeta(FileState& file, const char* key, int64_t& value);
int writeMeta(FileState& file, const char* key, int64_t value);

// Bytes as a row holds them.
struct Bytes {
    const void* data = nullptr;
    size_t size = 0;
};

// Slots of named and indexed parts, as little-endian 32-bit words; scratch holds them laid out
// until the statement has run, where the host's words are not already so.
Bytes slotBytes(const std::vector<OopType>& slots, std::vector<uint8_t>& scratch);
void bindSlots(sqlite3_stmt* statement, int index, const std::vector<OopType>& slots, std::vector<uint8_t>& scratch);
std::vector<OopType> decodeSlots(const void* data, int size);

// An object's row as stored, and the checksum a commit writes beside it: over the reference,
// the version and every part, so that a row moved, cut short or written into reads as damaged.
struct RowImage {
    int64_t ref = 0, version = 0, cls = 0, format = 0;
    Bytes named, indexed, bytes;
};
int64_t rowChecksum(const RowImage& row);
// The row a statement's columns first .. first + 5 hold (version, class, format, named,
// indexed, bytes): its parts hold until the statement steps on.
RowImage storedRow(sqlite3_stmt* statement, int first, int64_t ref);

// Brings a file of this library's older format (PRAGMA user_version) to the current one; one
// that may only be read is read as it is.
Status bringToCurrentFormat(FileState& file, int64_t format);

// Renumbers, when this handle may write it, a file whose references begin below this library's
// first slot or that was made with other fixed objects; refuses one that cannot be read without
// and may not be written. Notes the file's first slot.
Status fitFixedObjects(FileState& file);

// The log of commits, by which changesSince finds what changed without a scan: a commit's
// objects, one row per commit. Every kLogPruneEvery commits, rows more than kLogKept commits old
// go; a change older than the log reaches is found by a scan of every object.
constexpr int64_t kLogPruneEvery = 1024;
constexpr int64_t kLogKept = 4096;

// A transaction for the statements of one call, ended as it goes out of scope unless commit()
// ended it: a write one (BEGIN IMMEDIATE) rolled back; a read one (BEGIN, or none while the
// handle's view holds one) committed, as it wrote nothing.
class Transaction {
public:
    enum class Kind { kRead, kWrite };
    Transaction(FileState& file, Kind kind) : file_(file), kind_(kind) {}
    Transaction(const Transaction&) = delete;
    Transaction& operator=(const Transaction&) = delete;
    ~Transaction() {
        if (!open_) return;
        if (kind_ == Kind::kWrite) {
            runOnce(file_, file_.rollback, "ROLLBACK");
        } else {
            runOnce(file_, file_.commit, "COMMIT");
        }
    }
    int begin() {
        if (kind_ == Kind::kRead && file_.heldView) return SQLITE_OK;
        int rc = kind_ == Kind::kWrite ? runOnce(file_, file_.beginImmediate, "BEGIN IMMEDIATE")
                                       : runOnce(file_, file_.begin, "BEGIN");
        open_ = rc == SQLITE_DONE;
        return open_ ? SQLITE_OK : rc;
    }
    int commit() {
        int rc = runOnce(file_, file_.commit, "COMMIT");
        // A failed COMMIT may leave the transaction open (SQLITE_BUSY): the rollback ends it.
        if (rc == SQLITE_DONE) open_ = false;
        return rc == SQLITE_DONE ? SQLITE_OK : rc;
    }

private:
    FileState& file_;
    Kind kind_;
    bool open_ = false;
};

// The write transaction of a commit or of a view's move.
class WriteTransaction : public Transaction {
public:
    explicit WriteTransaction(FileState& file) : Transaction(file, Kind::kWrite) {}
};

// The log's size, in pages, past which a commit copies it into the file.
constexpr int kCheckpointPages = 256;

// While it lives, the connection's transactions are not synced to the disk when they commit, nor
// copy the log into the file: what they write becomes durable with the next synced commit of any
// connection (unsynced.cpp says why that is enough). Made before the transaction it covers.
class WithoutOwnSync {
public:
    explicit WithoutOwnSync(FileState& file);
    WithoutOwnSync(const WithoutOwnSync&) = delete;
    WithoutOwnSync& operator=(const WithoutOwnSync&) = delete;
    ~WithoutOwnSync();

private:
    FileState& file_;
    bool active_ = false;
};

// The registry of views and the images kept for them (views.cpp), made with the schema.
extern const char* const kViewsSchema;
// Inside a write transaction: keeps the image of oop at version basedOn, which the commit
// `until` replaces, when a view other than the handle's own reads it.
int keepReplaced(FileState& file, OopType oop, int64_t basedOn, int64_t until);
// Inside a write transaction: registers the handle's view at sequence, or moves it there
// (letting go what only its former place needed); id answers its row.
int placeView(FileState& file, int64_t sequence, int64_t& id);
// Inside a write transaction: drops the views of processes that ended, and what they held.
int dropDeadViews(FileState& file);
// Success while the handle's view is in the registry (and so what it read was kept for it);
// once another process took it for one of a process that ended, an error: abort to go on.
Status viewStillKept(FileState& file);
// Ends the handle's view as it closes, waiting little for the lock: a row left behind goes with
// the process.
void closeView(FileState& file) noexcept;

// Every so many commits, a commit looks for views of processes that ended.
constexpr int64_t kDeadViewsEvery = 64;

// Runs work, answering kInternalError for any exception (memory ran out).
template <typename Work>
Status guarded(const char* operation, Work&& work) noexcept {
    try {
        return work();
    } catch (...) {
        try {
            return Status::failure(ErrorCode::kInternalError, std::string(operation) + ": out of memory");
        } catch (...) {
            return Status{ErrorCode::kInternalError, {}};
        }
    }
}

}  // namespace zafdb::storage

#endif  // ZAFCLIENT_STORAGE_FILE_STATE_H
