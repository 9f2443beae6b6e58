// Counts the syncs SQLite asks of the disk: a file layer over the platform's that every
// connection opened while it is in place goes through, and that tells each sync apart by what it
// made durable. A sync of the log after frames were written is a commit's (or a checkpoint's
// first, when the frames were an unsynced transaction's); one after only the log's header was
// written starts the log again; one with nothing written since the last is a checkpoint's, as is
// a sync of the database file itself.
#ifndef TOVIZAF_TEST_SYNC_COUNTER_H
#define TOVIZAF_TEST_SYNC_COUNTER_H

#include <sqlite3.h>

#include <cstring>
#include <string>

namespace sync_counter {

struct Counts {
    int frames = 0;     // syncs of the log that made written frames durable
    int headers = 0;    // syncs of a log started again (its header only)
    int redundant = 0;  // syncs of the log with nothing written since its last
    int databases = 0;  // syncs of the database file (a checkpoint's)
    int total() const { return frames + headers + redundant + databases; }
};

namespace detail {

// What was written to one log since its last sync.
enum class Written { kNothing, kHeader, kFrames };

struct File {
    sqlite3_file base;
    bool log = false;
    Written written = Written::kNothing;
    sqlite3_file* real() { return reinterpret_cast<sqlite3_file*>(this + 1); }
};

inline Counts& counts() {
    static Counts all;
    return all;
}
inline sqlite3_vfs*& platform() {
    static sqlite3_vfs* vfs = nullptr;
    return vfs;
}

inline File* of(sqlite3_file* file) {
    return reinterpret_cast<File*>(file);
}

inline int close(sqlite3_file* f) {
    const int rc = of(f)->real()->pMethods ? of(f)->real()->pMethods->xClose(of(f)->real()) : SQLITE_OK;
    return rc;
}
inline int read(sqlite3_file* f, void* data, int size, sqlite3_int64 offset) {
    return of(f)->real()->pMethods->xRead(of(f)->real(), data, size, offset);
}
inline int write(sqlite3_file* f, const void* data, int size, sqlite3_int64 offset) {
    File* file = of(f);
    // The log's header is its first 32 bytes; frames follow.
    if (file->log) file->written = offset == 0 && size == 32 ? Written::kHeader : Written::kFrames;
    return file->real()->pMethods->xWrite(file->real(), data, size, offset);
}
inline int truncate(sqlite3_file* f, sqlite3_int64 size) {
    return of(f)->real()->pMethods->xTruncate(of(f)->real(), size);
}
inline int sync(sqlite3_file* f, int flags) {
    File* file = of(f);
    Counts& all = counts();
    if (!file->log)
        ++all.databases;
    else if (file->written == Written::kFrames)
        ++all.frames;
    else if (file->written == Written::kHeader)
        ++all.headers;
    else
        ++all.redundant;
    file->written = Written::kNothing;
    return file->real()->pMethods->xSync(file->real(), flags);
}
inline int fileSize(sqlite3_file* f, sqlite3_int64* size) {
    return of(f)->real()->pMethods->xFileSize(of(f)->real(), size);
}
inline int lock(sqlite3_file* f, int level) {
    return of(f)->real()->pMethods->xLock(of(f)->real(), level);
}
inline int unlock(sqlite3_file* f, int level) {
    return of(f)->real()->pMethods->xUnlock(of(f)->real(), level);
}
inline int checkReservedLock(sqlite3_file* f, int* out) {
    return of(f)->real()->pMethods->xCheckReservedLock(of(f)->real(), out);
}
inline int fileControl(sqlite3_file* f, int op, void* arg) {
    return of(f)->real()->pMethods->xFileControl(of(f)->real(), op, arg);
}
inline int sectorSize(sqlite3_file* f) {
    return of(f)->real()->pMethods->xSectorSize(of(f)->real());
}
inline int deviceCharacteristics(sqlite3_file* f) {
    return of(f)->real()->pMethods->xDeviceCharacteristics(of(f)->real());
}
inline int shmMap(sqlite3_file* f, int page, int size, int extend, void volatile** out) {
    return of(f)->real()->pMethods->xShmMap(of(f)->real(), page, size, extend, out);
}
inline int shmLock(sqlite3_file* f, int offset, int n, int flags) {
    return of(f)->real()->pMethods->xShmLock(of(f)->real(), offset, n, flags);
}
inline void shmBarrier(sqlite3_file* f) {
    of(f)->real()->pMethods->xShmBarrier(of(f)->real());
}
inline int shmUnmap(sqlite3_file* f, int deleteFlag) {
    return of(f)->real()->pMethods->xShmUnmap(of(f)->real(), deleteFlag);
}
inline int fetch(sqlite3_file* f, sqlite3_int64 offset, int size, void** out) {
    return of(f)->real()->pMethods->xFetch(of(f)->real(), offset, size, out);
}
inline int unfetch(sqlite3_file* f, sqlite3_int64 offset, void* p) {
    return of(f)->real()->pMethods->xUnfetch(of(f)->real(), offset, p);
}

inline const sqlite3_io_methods kMethods = {3,
                                            close,
                                            read,
                                            write,
                                            truncate,
                                            sync,
                                            fileSize,
                                            lock,
                                            unlock,
                                            checkReservedLock,
                                            fileControl,
                                            sectorSize,
                                            deviceCharacteristics,
                                            shmMap,
                                            shmLock,
                                            shmBarrier,
                                            shmUnmap,
                                            fetch,
                                            unfetch};

inline int open(sqlite3_vfs* vfs, sqlite3_filename name, sqlite3_file* f, int flags, int* outFlags) {
    File* file = of(f);
    file->base.pMethods = nullptr;
    file->log = (flags & SQLITE_OPEN_WAL) != 0;
    file->written = Written::kNothing;
    sqlite3_vfs* real = static_cast<sqlite3_vfs*>(vfs->pAppData);
    std::memset(file->real(), 0, static_cast<size_t>(real->szOsFile));
    const int rc = real->xOpen(real, name, file->real(), flags, outFlags);
    if (file->real()->pMethods) file->base.pMethods = &kMethods;
    return rc;
}

}  // namespace detail

// While one lives, every connection opened goes through the counting layer (it is the default
// file layer); counts() says what was synced since it was made or last reset.
class Counter {
public:
    Counter() {
        sqlite3_vfs* real = sqlite3_vfs_find(nullptr);
        detail::platform() = real;
        vfs_ = *real;
        vfs_.zName = "tovizaf-sync-counter";
        vfs_.szOsFile = static_cast<int>(sizeof(detail::File)) + real->szOsFile;
        vfs_.pAppData = real;
        vfs_.xOpen = detail::open;
        vfs_.pNext = nullptr;
        sqlite3_vfs_register(&vfs_, 1);
        reset();
    }
    Counter(const Counter&) = delete;
    Counter& operator=(const Counter&) = delete;
    ~Counter() {
        sqlite3_vfs_unregister(&vfs_);
        sqlite3_vfs_register(detail::platform(), 1);
    }
    void reset() { detail::counts() = Counts{}; }
    Counts counts() const { return detail::counts(); }

private:
    sqlite3_vfs vfs_{};
};

}  // namespace sync_counter

#endif  // TOVIZAF_TEST_SYNC_COUNTER_H
