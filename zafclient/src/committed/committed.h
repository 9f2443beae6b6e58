// The committed side of the database: what every session's view reads. Behind this small
// interface so that it can live elsewhere than in memory (a file shared by processes) while the
// object model stays in the library's own code.
#ifndef ZAFCLIENT_COMMITTED_H
#define ZAFCLIENT_COMMITTED_H

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <unordered_set>
#include <vector>

#include "errors.h"
#include "objects/object.h"

namespace zafdb::storage {
struct FixedMap;
}

namespace zafdb {

// Why the committed side could not do what was asked (a file that cannot be read or written):
// an error of the catalogue and its detail.
struct StoreFailure {
    ErrorCode code;
    std::string detail;
};

// Thrown where an operation cannot go on without the committed side (a reference or a symbol it
// could not hand out); the operation table raises it as its own error.
struct StoreFault {
    StoreFailure failure;
};

// Thrown where another process holds the file's lock and the caller may wait for it at its
// polls (an execution): the work is tried again at the next poll, nothing of it done; failure
// is the error once the wait has lasted the busy timeout.
struct StoreWait {
    StoreFailure failure;
};

// One object as a commit writes it.
struct ObjectImage {
    uint32_t slot;
    Object object;
};

// A commit: the images it writes, and the slots whose committed image must still be the one
// the session began from (the committed objects it changed).
struct CommitRequest {
    uint64_t base = 0;  // the commit the session's view reads
    std::vector<ObjectImage> images;
    std::vector<uint32_t> checked;
    bool othersRead = false;         // another view reads an older commit: keep the images this one replaces
    bool wantOthersChanged = false;  // answer what other commits wrote since base
};

// Committed (version the commit the view reads now), or refused with the checked slots that a
// later commit changed, or failed (nothing written, the view as it was).
struct CommitAnswer {
    bool committed = false;
    uint64_t version = 0;
    std::vector<uint32_t> conflicts;  // ascending
    std::optional<StoreFailure> failure;
    std::vector<uint32_t> othersChanged;  // written by other commits since the request's base
};

// Where a view moved to: the commit it reads now and what other commits wrote since the one it
// read before; or a failure, the view then as it was.
struct ViewMove {
    uint64_t version = 0;
    std::vector<uint32_t> othersChanged;
    std::optional<StoreFailure> failure;
};

class CommittedStore {
public:
    virtual ~CommittedStore() = default;

    // The number of the latest commit a view can read; 0 before the first.
    virtual uint64_t latest() const = 0;

    // Moves a view that read commit `from` to the latest one.
    virtual ViewMove moveView(uint64_t from, bool wantOthersChanged) = 0;

    // The image of a slot as committed at commit asOf, or null when it did not exist then (or
    // could not be read: takeFailure says why). The pointer holds until the next commit, move or
    // publish.
    virtual const Object* read(uint32_t slot, uint64_t asOf) const = 0;
    virtual std::optional<StoreFailure> takeFailure() = 0;

    // Applies all of the request's images as one commit, or none of them when a checked slot
    // was committed after the request's base. The images are taken only by a commit that
    // succeeds; a refused one leaves the request as it was.
    virtual CommitAnswer commit(CommitRequest& request) = 0;

    // Adds an object that every view sees from now on, whatever commit it reads: the fixed
    // objects and symbols, which never change.
    virtual void publish(uint32_t slot, Object object) = 0;

    // A slot no other object has or will have; throws StoreFault when none can be had, and
    // StoreWait when mayWait and the file's lock is held now.
    virtual uint32_t reserveSlot(bool mayWait) = 0;
    virtual uint32_t nextSlot() const = 0;

    // The one symbol of a name, which every view sees: 0 when there is none yet; made from
    // image (a Symbol of those bytes) when asked. Throws StoreFault when it cannot be made, and
    // StoreWait as reserveSlot.
    virtual OopType findSymbol(const std::string& name) = 0;
    virtual OopType internSymbol(const std::string& name, Object image, bool mayWait) = 0;

    // No view reads a commit older than oldestBase any more: older images and the log of
    // those commits may go.
    virtual void retireBefore(uint64_t oldestBase) = 0;

    virtual size_t objectCount() const = 0;

    // Lets go of committed objects read, past `limit` of them, the least recently read first,
    // all but those in `keep` (the changed ones, whose versions a commit checks); what went is
    // read again when asked. Only between calls: it ends what the pointers of read answered.
    virtual void trim(const std::unordered_set<uint32_t>& keep, size_t limit) {
        (void)keep;
        (void)limit;
    }
};

// The committed store kept in this process's memory.
std::unique_ptr<CommittedStore> makeMemoryStore(uint32_t firstSlot);

// Where the fixed objects lie: below `end`; clients' objects from firstClientSlot on. A file made
// by a release with other fixed objects is renumbered by what earlier (earlier_fixed.cpp) says
// of them.
struct FixedObjects {
    uint32_t firstClientSlot = 0, end = 0;
    storage::FixedMap (*earlier)(uint32_t fixedEnd) = nullptr;
};

// A view of the database kept in the file at path, for one session: its own connections and
// snapshot, as another process would have. Slots below firstClientSlot are the fixed objects,
// read from `fixed`; the slot firstClientSlot holds the named roots, emptyGlobals until a commit
// writes them. Objects that cannot reach the file are numbered by localSlots, one counter for
// every view of the process (0 before the first). Null with the failure when the file cannot be
// opened.
std::unique_ptr<CommittedStore> openFileStore(const std::string& path, const CommittedStore& fixed,
                                              const FixedObjects& fixedObjects, const Object& emptyGlobals,
                                              int busyTimeoutMs, uint32_t& localSlots, StoreFailure& failure);

}  // namespace zafdb

#endif  // ZAFCLIENT_COMMITTED_H
