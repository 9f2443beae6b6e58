// Transactions without a sync of their own: the references reserved for new objects, the
// symbols interned, and the registry of views. Only a commit syncs the disk.
//
// Why nothing answered is lost, nor handed out twice: in WAL every transaction is appended to
// the one log, in the order the transactions commit, and a sync of the log makes everything
// before it in the log durable with it, whichever connection or process wrote it. A commit that
// refers to a reserved reference or to a symbol comes after the reservation or the symbol in the
// log (its session had the reference from that transaction), and it is synced before it answers;
// so is a checkpoint, before it copies the log into the file. So a reservation or a symbol a
// power cut takes with it was never synced, and no answered commit refers to it: no object of
// the file uses a reference it had, and a name it had is interned again with another. A process
// that dies while the system runs on loses nothing of the log. A view's row matters only while
// its process lives, and a power cut ends every process. The log is not copied into the file by
// these transactions either: a commit does so when it grows past its limit, so that a batch of
// reservations and symbols costs no checkpoint of its own.
#include "file_state.h"

namespace zafdb::storage {

// SQLite changes the sync only outside a transaction: inside one (a view held as a read
// transaction) everything stays synced.
WithoutOwnSync::WithoutOwnSync(FileState& file) : file_(file) {
    if (!sqlite3_get_autocommit(file_.db())) return;
    active_ = runOnce(file_, file_.syncNone, "PRAGMA synchronous = NORMAL") == SQLITE_DONE;
    file_.unsynced = active_;
    if (active_) sqlite3_wal_autocheckpoint(file_.db(), 0);
}

WithoutOwnSync::~WithoutOwnSync() {
    if (!active_) return;
    // A connection left unsynced would answer commits a power cut could take: FULL is set
    // again whatever the transaction did, and a commit that finds it could not be sets it first.
    file_.unsynced = runOnce(file_, file_.syncFull, "PRAGMA synchronous = FULL") != SQLITE_DONE;
    sqlite3_wal_autocheckpoint(file_.db(), kCheckpointPages);
}

}  // namespace zafdb::storage
