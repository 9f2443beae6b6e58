// Views without a SQLite read transaction: a view is a row of the file's registry (which commit
// it reads, and the process that holds it), and a commit that overwrites an object some view
// still reads keeps the image it replaces. An image goes once no view reads it, and a view of a
// process that died goes when another process finds it so. No reader then holds the log, which
// the commits' checkpoints keep short.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#ifdef _WIN32
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>
#else
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#endif

#include "file_state.h"

namespace zafdb::storage {

namespace {

// How long closing a handle waits for the lock to drop its view's row.
constexpr int kCloseWaitMs = 100;

// A process as the registry names it: its id, and when it started, so that another process
// given the same id later is not taken for it.
struct ProcessId {
    int64_t pid = 0;
    int64_t started = 0;
};

#ifdef _WIN32
int64_t startOf(HANDLE process) {
    FILETIME created, exited, kernel, user;
    if (!GetProcessTimes(process, &created, &exited, &kernel, &user)) return 0;
    return (static_cast<int64_t>(created.dwHighDateTime) << 32) | created.dwLowDateTime;
}

ProcessId thisProcess() {
    return {static_cast<int64_t>(GetCurrentProcessId()), startOf(GetCurrentProcess())};
}

bool alive(const ProcessId& id) {
    HANDLE process = OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, static_cast<DWORD>(id.pid));
    // A process this one may not look at is taken as alive: its view stays.
    if (!process) return GetLastError() == ERROR_ACCESS_DENIED;
    DWORD code = 0;
    const bool running = GetExitCodeProcess(process, &code) && code == STILL_ACTIVE;
    const int64_t started = startOf(process);
    CloseHandle(process);
    return running && (started == 0 || id.started == 0 || started == id.started);
}
#else
// The start of a process in clock ticks after boot (the 22nd field of its stat), or 0 where it
// cannot be read.
int64_t startOf(int64_t pid) {
    const std::string path = "/proc/" + std::to_string(pid) + "/stat";
    FILE* stat = std::fopen(path.c_str(), "r");
    if (!stat) return 0;
    char line[1024];
    const size_t size = std::fread(line, 1, sizeof line - 1, stat);
    std::fclose(stat);
    line[size] = '\0';
    // The name in parentheses may hold spaces: the fields are counted after its end.
    const char* field = std::strrchr(line, ')');
    for (int count = 2; field && count < 22; ++count) field = std::strchr(field + 1, ' ');
    return field ? std::strtoll(field + 1, nullptr, 10) : 0;
}

ProcessId thisProcess() {
    // Read once per process (a child of fork() reads its own).
    thread_local ProcessId self;
    const int64_t pid = getpid();
    if (self.pid != pid) self = {pid, startOf(pid)};
    return self;
}

bool alive(const ProcessId& id) {
    if (kill(static_cast<pid_t>(id.pid), 0) != 0 && errno == ESRCH) return false;
    const int64_t started = startOf(id.pid);
    return started == 0 || id.started == 0 || started == id.started;
}
#endif

// Images no view reads any more among those a view that read `former` may have held.
int freeVersions(FileState& file, int64_t former) {
    int rc = runOnce(file, file.freeVersions,
                     "DELETE FROM old_objects WHERE until > ?1 AND version <= ?1 AND NOT EXISTS "
                     "(SELECT 1 FROM views v WHERE v.sequence >= old_objects.version AND "
                     "v.sequence < old_objects.until)",
                     {former});
    return rc == SQLITE_DONE ? SQLITE_OK : rc;
}

struct ViewRow {
    int64_t id = 0, sequence = 0;
    ProcessId process;
};

int readViews(FileState& file, std::vector<ViewRow>& out) {
    int rc = file.readViews.prepare(file.db(), "SELECT id, pid, started, sequence FROM views");
    if (rc != SQLITE_OK) return rc;
    StatementUse use(file.readViews);
    while ((rc = sqlite3_step(use.get())) == SQLITE_ROW)
        out.push_back({sqlite3_column_int64(use.get(), 0),
                       sqlite3_column_int64(use.get(), 3),
                       {sqlite3_column_int64(use.get(), 1), sqlite3_column_int64(use.get(), 2)}});
    return rc == SQLITE_DONE ? SQLITE_OK : rc;
}

int deleteView(FileState& file, int64_t id, int64_t sequence) {
    int rc = runOnce(file, file.deleteView, "DELETE FROM views WHERE id = ?1", {id});
    if (rc != SQLITE_DONE) return rc;
    return freeVersions(file, sequence);
}

// Moves the handle's row to sequence; moved answers false when there is none any more.
int moveRow(FileState& file, int64_t sequence, bool& moved) {
    int rc = runOnce(file, file.moveView, "UPDATE views SET sequence = ?1 WHERE id = ?2", {sequence, file.view});
    moved = rc == SQLITE_DONE && sqlite3_changes(file.db()) > 0;
    return rc == SQLITE_DONE ? SQLITE_OK : rc;
}

int insertRow(FileState& file, int64_t sequence, int64_t& id) {
    const ProcessId self = thisProcess();
    int rc = runOnce(file, file.insertView,
                     "INSERT INTO views (id, pid, started, sequence) "
                     "VALUES ((random() & 9223372036854775807) | 1, ?1, ?2, ?3)",
                     {self.pid, self.started, sequence});
    if (rc == SQLITE_DONE) id = sqlite3_last_insert_rowid(file.db());
    return rc == SQLITE_DONE ? SQLITE_OK : rc;
}

}  // namespace

int placeView(FileState& file, int64_t sequence, int64_t& id) {
    if (file.view != 0) {
        bool moved = false;
        int rc = moveRow(file, sequence, moved);
        if (rc != SQLITE_OK || moved) {
            id = file.view;
            return rc == SQLITE_OK ? freeVersions(file, static_cast<int64_t>(file.viewSequence)) : rc;
        }
        // A view of this handle that another process took for dead is registered anew.
    }
    return insertRow(file, sequence, id);
}

namespace {

// A SQLite read transaction holding the view, for a handle that cannot write the registry.
Status holdReadTransaction(FileState& file, uint64_t& sequence) {
    int rc = runOnce(file, file.begin, "BEGIN");
    if (rc != SQLITE_DONE) return failed(file, rc, ErrorCode::kFileCannotRead);
    // The first read fixes what the transaction sees.
    int64_t last = 0;
    rc = readMeta(file, "sequence", last);
    if (rc != SQLITE_OK) {
        runOnce(file, file.commit, "COMMIT");
        return failed(file, rc, ErrorCode::kFileCannotRead);
    }
    file.heldView = true;
    file.viewLost = false;
    sequence = static_cast<uint64_t>(last);
    return Status::success();
}

// Places the handle's view at the latest commit, in a transaction of its own that ends before
// any read transaction is held instead; last answers the commit, id the view's row.
int registerView(FileState& file, int64_t& last, int64_t& id) {
    WithoutOwnSync unsynced(file);
    WriteTransaction transaction(file);
    int rc = transaction.begin();
    if (rc == SQLITE_OK) rc = readMeta(file, "sequence", last);
    // A new view looks for those of processes that died: none pins images for ever.
    if (rc == SQLITE_OK && file.view == 0) rc = dropDeadViews(file);
    if (rc == SQLITE_OK) rc = placeView(file, last, id);
    if (rc == SQLITE_OK) rc = transaction.commit();
    return rc;
}

}  // namespace

const char* const kViewsSchema = R"sql(
-- A view's id is drawn at random: a dropped one is not given again.
CREATE TABLE IF NOT EXISTS views(id INTEGER PRIMARY KEY, pid INTEGER NOT NULL, started INTEGER NOT NULL,
                   sequence INTEGER NOT NULL);
CREATE TABLE IF NOT EXISTS old_objects(ref INTEGER NOT NULL, version INTEGER NOT NULL, until INTEGER NOT NULL,
                         class INTEGER NOT NULL, format INTEGER NOT NULL, named BLOB, indexed BLOB, bytes BLOB,
                         checksum INTEGER NOT NULL,
                         PRIMARY KEY (ref, version));
CREATE INDEX IF NOT EXISTS old_objects_by_until ON old_objects(until);
)sql";

int keepReplaced(FileState& file, OopType oop, int64_t basedOn, int64_t until) {
    int rc = runOnce(
        file, file.keepReplaced,
        "INSERT INTO old_objects (ref, version, until, class, format, named, indexed, bytes, checksum) "
        "SELECT ref, version, ?3, class, format, named, indexed, bytes, checksum FROM objects o WHERE ref = ?1 AND "
        "version = ?2 AND EXISTS (SELECT 1 FROM views WHERE sequence >= o.version AND id <> ?4)",
        {oop, basedOn, until, file.view});
    return rc == SQLITE_DONE ? SQLITE_OK : rc;
}

int dropDeadViews(FileState& file) {
    std::vector<ViewRow> views;
    int rc = readViews(file, views);
    const ProcessId self = thisProcess();
    for (const ViewRow& view : views) {
        if (rc != SQLITE_OK) break;
        const bool mine = view.process.pid == self.pid && view.process.started == self.started;
        if (!mine && !alive(view.process)) rc = deleteView(file, view.id, view.sequence);
    }
    return rc;
}

Status beginSnapshot(FileState& file, uint64_t& sequence) {
    return guarded("beginSnapshot", [&]() -> Status {
        Status there = checkStillThere(file);
        if (!there.ok()) return there;
        if (file.heldView) {
            file.heldView = false;
            runOnce(file, file.commit, "COMMIT");
        }
        if (readOnly(file)) return holdReadTransaction(file, sequence);
        int64_t last = 0, id = 0;
        const int rc = registerView(file, last, id);
        // While another process holds the lock, SQLite's read transaction holds the view until
        // its next move (the log with it): a login or an abort goes on.
        if ((rc & 0xFF) == SQLITE_BUSY) return holdReadTransaction(file, sequence);
        if (rc != SQLITE_OK) return failed(file, rc, ErrorCode::kFileCannotRead);
        file.view = id;
        file.viewSequence = static_cast<uint64_t>(last);
        file.viewLost = false;
        sequence = file.viewSequence;
        return Status::success();
    });
}

Status endSnapshot(FileState& file) {
    return guarded("endSnapshot", [&]() -> Status {
        if (file.heldView) {
            file.heldView = false;
            int rc = runOnce(file, file.commit, "COMMIT");
            if (rc != SQLITE_DONE) return failed(file, rc, ErrorCode::kFileCannotRead);
        }
        file.viewLost = false;
        if (file.view == 0) return Status::success();
        const int64_t id = file.view;
        // Should the row stay (the file busy, gone), it goes with this process.
        file.view = 0;
        WithoutOwnSync unsynced(file);
        WriteTransaction transaction(file);
        int rc = transaction.begin();
        if (rc == SQLITE_OK) rc = deleteView(file, id, static_cast<int64_t>(file.viewSequence));
        if (rc == SQLITE_OK) rc = transaction.commit();
        return rc == SQLITE_OK ? Status::success() : failed(file, rc, ErrorCode::kFileCannotWrite);
    });
}

Status viewStillKept(FileState& file) {
    if (file.viewLost)
        return Status::failure(ErrorCode::kFileCannotRead,
                               file.path +
                                   ": this view's commit was let go for a commit that did not go through; "
                                   "abort to read the latest commit");
    if (file.view == 0 || file.heldView) return Status::success();
    // Ids are drawn at random, never one of a row dropped before: found now, the row was there
    // all along.
    int rc = runOnce(file, file.findView, "SELECT 1 FROM views WHERE id = ?1 AND sequence = ?2",
                     {file.view, static_cast<int64_t>(file.viewSequence)});
    if (rc == SQLITE_ROW) return Status::success();
    if (rc != SQLITE_DONE) return failed(file, rc, ErrorCode::kFileCannotRead);
    return Status::failure(ErrorCode::kFileCannotRead,
                           file.path +
                               ": another process took this view for one of a process that ended, and "
                               "dropped what it read; abort to read the latest commit");
}

void closeView(FileState& file) noexcept {
    if (file.view != 0 && file.db()) sqlite3_busy_timeout(file.db(), std::min(file.busyTimeoutMs, kCloseWaitMs));
    endSnapshot(file);
}

}  // namespace zafdb::storage
