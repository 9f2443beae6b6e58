// The committed side of the database: what every session's view reads. Behind this small
// interface so that it can live elsewhere than in memory (a file shared by processes) while the
// object model stays in the library's own code.
#ifndef ZAFCLIENT_COMMITTED_H
#define ZAFCLIENT_COMMITTED_H

#include <cstdint>
#include <memory>
#include <vector>

#include "object.h"

namespace zafdb {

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
    bool othersRead = false;  // another view reads an older commit: keep the images this one replaces
};

// Committed (version the new commit), or refused with the checked slots that a later commit
// changed.
struct CommitAnswer {
    bool committed = false;
    uint64_t version = 0;
    std::vector<uint32_t> conflicts;  // ascending
};

class CommittedStore {
public:
    virtual ~CommittedStore() = default;

    // The number of the latest commit; 0 before the first.
    virtual uint64_t latest() const = 0;

    // The image of a slot as committed at commit asOf, or null when it did not exist then. The
    // pointer holds until the next commit or publish.
    virtual const Object* read(uint32_t slot, uint64_t asOf) const = 0;

    // Applies all of the request's images as one commit, or none of them when a checked slot
    // was committed after the request's base. The images are taken only by a commit that
    // succeeds; a refused one leaves the request as it was.
    virtual CommitAnswer commit(CommitRequest& request) = 0;

    // Adds an object that every view sees from now on, whatever commit it reads: the fixed
    // objects and symbols, which never change.
    virtual void publish(uint32_t slot, Object object) = 0;

    // A slot no other object has or will have.
    virtual uint32_t reserveSlot() = 0;
    virtual uint32_t nextSlot() const = 0;

    // The slots that the commits after `after`, up to and including `upTo`, wrote.
    virtual std::vector<uint32_t> changedBetween(uint64_t after, uint64_t upTo) const = 0;

    // No view reads a commit older than oldestBase any more: older images and the log of
    // those commits may go.
    virtual void retireBefore(uint64_t oldestBase) = 0;

    virtual size_t objectCount() const = 0;
};

// The committed store kept in this process's memory.
std::unique_ptr<CommittedStore> makeMemoryStore(uint32_t firstSlot);

}  // namespace zafdb

#endif  // ZAFCLIENT_COMMITTED_H
