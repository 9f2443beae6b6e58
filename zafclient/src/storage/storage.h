// The committed side of the object database, kept in a SQLite file that every process opening it
// shares: object images by reference, the named roots, the references handed out, and a sequence
// number that every commit advances. SQLite does the locking, the journal and the recovery after
// a crash; this module only maps images to rows. Every call answers a Status and no exception
// leaves it. A handle is one SQLite connection: one thread at a time, and never across fork().
#ifndef ZAFCLIENT_STORAGE_STORAGE_H
#define ZAFCLIENT_STORAGE_STORAGE_H

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "../errors.h"
#include "zafrtl.h"

namespace zafdb::storage {

// An answer: success, or an error of the catalogue with its detail (the file's path first).
struct Status {
    std::optional<ErrorCode> code;  // empty on success
    std::string detail;

    bool ok() const { return !code.has_value(); }
    static Status success() { return {}; }
    static Status failure(ErrorCode error, std::string text) { return {error, std::move(text)}; }
};

// The format a file of this library has; a file of a higher one is refused, one of a lower one
// is brought to it when opened. Format 2 keeps a checksum beside every object's image; format 3
// keeps the images that views still read (format 2 kept none for views, which needed none:
// each held a SQLite read transaction).
constexpr int32_t kFormatVersion = 3;
// SQLite's application_id of these files ("ZAFD").
constexpr int32_t kApplicationId = 0x5A414644;
// The version of an object, a root or a file that no commit has written yet.
constexpr uint64_t kNeverCommitted = 0;

// An object as the file holds it: what the store's Object holds, by value.
struct ObjectImage {
    OopType oop = 0;
    OopType cls = 0;
    uint8_t format = 0;
    std::vector<OopType> named;
    std::vector<OopType> indexed;  // the indexed part of pointer formats
    std::vector<uint8_t> bytes;    // the indexed part of the byte format
    bool operator==(const ObjectImage&) const = default;
};

// A committed object and the sequence of the commit that last wrote it.
struct StoredObject {
    ObjectImage image;
    uint64_t version = kNeverCommitted;
};

// A named root and the sequence of the commit that last set it.
struct StoredRoot {
    std::string name;
    OopType value = 0;
    uint64_t version = kNeverCommitted;
    bool operator==(const StoredRoot&) const = default;
};

// One object a commit writes, with the version its change started from (kNeverCommitted for
// an object new to the file). Any other version in the file is a write-write conflict.
struct ObjectWrite {
    ObjectImage image;
    uint64_t basedOn = kNeverCommitted;
};

// One root a commit sets (value 0 removes the name), with the version it started from.
struct RootWrite {
    std::string name;
    OopType value = 0;
    uint64_t basedOn = kNeverCommitted;
};

struct CommitRequest {
    std::vector<ObjectWrite> objects;
    std::vector<RootWrite> roots;
};

// What a commit answers: the new sequence (the version of everything it wrote), or, with
// kFileConflict, every object and root another commit changed first; then nothing was written.
struct CommitResult {
    uint64_t sequence = kNeverCommitted;
    std::vector<OopType> conflicts;
    std::vector<std::string> rootConflicts;
};

// How the fixed objects of the release that made a file lie in this library: for each slot of
// the file's from `base` on, this library's slot of the same object. Empty when this library
// does not know that release's.
struct FixedMap {
    uint32_t base = 0;
    std::vector<uint32_t> slots;
};

struct OpenOptions {
    // The first slot of clients' objects in a new file. The fixed objects (nil, true, false, the
    // classes ...) lie below it, are made alike by every process and are never in the file; it
    // lies well past their end, so that fixed objects can be added without moving a file's.
    uint32_t firstSlot = 0;
    int busyTimeoutMs = 5000;  // how long a call waits for another process's lock
    // Another handle of this process has the file open and found it this library's: its bytes
    // are not read again before SQLite opens it.
    bool openHere = false;
    // Where this library's fixed objects end (0: at firstSlot). A file whose own references
    // begin below firstSlot, or made by a library with other fixed objects, is renumbered at
    // its first open that may write it (renumber.cpp).
    uint32_t fixedEnd = 0;
    // The fixed objects of a release whose fixed objects ended at the given slot; null: only a
    // file made with this library's fixed objects opens.
    FixedMap (*fixedMapOf)(uint32_t fixedEnd) = nullptr;
};

// The state of one open file; defined by the implementation.
struct FileState;
struct FileStateCloser {
    void operator()(FileState* state) const noexcept;
};
// An open file; closing it (destroying it) keeps everything committed.
using FileHandle = std::unique_ptr<FileState, FileStateCloser>;

// Opens the file at path, making it when it does not exist (or is empty). A file that is not a
// database of this library, or of a newer format, is refused with its path named and not changed.
Status openFile(const std::string& path, const OpenOptions& options, FileHandle& out);

// Every later call on this handle tries another process's lock once, whatever the busy
// timeout: kFileBusy at once while it is held, for the caller to try again later.
void tryLocksOnce(FileState& file);

// The first slot of the file's own references: its named roots' object is there.
uint32_t firstSlot(const FileState& file);

// True when this handle can only read the file (its permissions, a read-only mount).
bool readOnly(const FileState& file);

// True when the file at the path is no longer the one this handle has open (removed, moved,
// replaced); it changes nothing.
bool moved(FileState& file);

// kFileGone when the file at the path is no longer the one open; what the handle's log still
// holds then goes into the moved file, once no other handle of this process reads it.
Status stillThere(FileState& file);

// The committed object at oop, read now (nothing is read at open); empty when the file holds
// none, as for the fixed objects and references never committed.
Status readObject(FileState& file, OopType oop, std::optional<StoredObject>& out);

// The committed root of that name; empty when none is set.
Status readRoot(FileState& file, const std::string& name, std::optional<StoredRoot>& out);
Status readRoots(FileState& file, std::vector<StoredRoot>& out);  // by name

// Reserves count slots no other process or handle will be given: first .. first + count - 1.
Status reserveSlots(FileState& file, uint32_t count, uint32_t& first);

// The symbol of that name as this handle sees the file now (a snapshot's view during one); 0
// when it holds none.
Status findSymbol(FileState& file, const std::string& name, OopType& out);

// The symbol of that name, made from image (its reference one the caller reserved, its bytes
// the name) when the file holds none yet, in a transaction of its own: every process finds one
// reference for one name. A symbol never changes: its version stays kNeverCommitted.
Status internSymbol(FileState& file, const std::string& name, const ObjectImage& image, OopType& out);

// Writes every object and root of the request in one SQLite transaction, or nothing.
Status commit(FileState& file, const CommitRequest& request, CommitResult& out);

// The sequence of the last commit, and the objects and roots committed after a given one
// (by any process, this one included), for handing out others' changes.
struct Changes {
    uint64_t sequence = kNeverCommitted;  // the last commit's
    std::vector<OopType> objects;         // in reference order
    std::vector<std::string> roots;       // by name
};
Status changesSince(FileState& file, uint64_t sequence, Changes& out);

// A snapshot: until it ends, reads of objects and the changes see the file as of its start,
// whatever other processes commit (a session's view); roots and symbols read as they are now.
// It holds no SQLite transaction between calls: it is a row of the file's registry of views, and
// commits keep the images it reads. A commit through the handle checks the latest versions and,
// once it is in the file, moves the snapshot to it; a refused one leaves it. Beginning one moves
// the handle's to the latest commit; sequence answers the snapshot's. Closing the handle ends it.
// A handle that can only read holds a SQLite read transaction instead.
Status beginSnapshot(FileState& file, uint64_t& sequence);
Status endSnapshot(FileState& file);

}  // namespace zafdb::storage

#endif  // ZAFCLIENT_STORAGE_STORAGE_H
