// The committed store kept in a database file (storage/), one per session: its view is a
// snapshot of the file, read lazily object by object; its commits are the file's commits, with
// the version each changed object was read at as the conflict check. Two connections: the
// reader, the session's own, has the view (a row of the file's registry of views, which holds no
// SQLite transaction between calls) and commits, moving the view to its commit, or leaving it as
// it was when it is refused; the writer (opened at the first write, one for every session of the
// process on the file) hands out references and symbols. Two sessions of one process thus share
// a file as two processes do, but for the writer.
#include <algorithm>
#include <map>
#include <set>
#include <unordered_map>
#include <unordered_set>

#ifndef _WIN32
#include <unistd.h>
#endif

#include "committed/committed.h"
#include "storage/storage.h"

namespace zafdb {

namespace {

// References are reserved through the file in blocks of this many: one small write transaction
// per block rather than per object.
constexpr uint32_t kSlotBlock = 1024;

// Objects that can never reach the file are numbered from here up to the end of the
// references, by one counter of the process (localSlots): those of a view of a file it may only
// read, and those made while the file could hand out no references (locked, full, gone).
constexpr uint32_t kLocalSlots = (uint32_t{1} << 30) - (uint32_t{1} << 24);
constexpr uint32_t kSlotLimit = uint32_t{1} << 30;

StoreFailure failureOf(const storage::Status& status) {
    return {*status.code, status.detail};
}

// The writer of a file is one connection for every session of the process on it: it only hands
// out references and symbols, each in a transaction that ends within its call, and holds no view,
// so sessions can take turns on it (the calls of the process run one at a time). A session then
// adds only its reader's connection to what the process has open. Keyed by the path as the
// sessions name it; a writer whose file moved is not given out again, nor one a child of fork()
// finds its parent's (a connection is never used across fork()).
using SharedFile = std::shared_ptr<storage::FileState>;

struct PooledWriter {
    std::weak_ptr<storage::FileState> writer;
    long process = 0;
};

long thisProcess() {
#ifdef _WIN32
    return 0;
#else
    return static_cast<long>(getpid());
#endif
}

std::map<std::string, PooledWriter>& writers() {
    static auto* all = new std::map<std::string, PooledWriter>;
    return *all;
}

storage::Status sharedWriter(const std::string& path, const storage::OpenOptions& options, SharedFile& out) {
    auto& all = writers();
    std::erase_if(all, [](const auto& entry) { return entry.second.writer.expired(); });
    if (auto found = all.find(path); found != all.end()) {
        SharedFile writer = found->second.writer.lock();
        if (found->second.process == thisProcess() && !storage::moved(*writer)) {
            out = std::move(writer);
            return storage::Status::success();
        }
        all.erase(found);
    }
    storage::FileHandle opened;
    storage::Status status = storage::openFile(path, options, opened);
    if (!status.ok()) return status;
    // Nothing waits inside a call: an execution that finds the lock held tries again at its
    // next poll.
    storage::tryLocksOnce(*opened);
    out = SharedFile(opened.release(), storage::FileStateCloser{});
    all[path] = PooledWriter{out, thisProcess()};
    return status;
}

// An image for the file, its parts moved out of the object; restore moves them back.
storage::ObjectImage takeImage(uint32_t slot, Object& object) {
    storage::ObjectImage image;
    image.oop = heapRef(slot);
    image.cls = object.cls;
    image.format = object.format;
    image.named = std::move(object.named);
    image.indexed = std::move(object.oops);
    image.bytes = std::move(object.bytes);
    return image;
}

void restore(storage::ObjectImage& image, Object& object) {
    object.named = std::move(image.named);
    object.oops = std::move(image.indexed);
    object.bytes = std::move(image.bytes);
}

Object objectOf(storage::ObjectImage&& image) {
    Object object;
    object.cls = image.cls;
    object.format = image.format;
    restore(image, object);
    return object;
}

// A committed object as this view read it, and the commit that wrote it.
struct Cached {
    Object object;
    uint64_t version = storage::kNeverCommitted;
    uint64_t used = 0;  // when it was last read, by the view's own count of reads
};

class FileStore final : public CommittedStore {
public:
    FileStore(const CommittedStore& fixed, const FixedObjects& fixedObjects, const Object& emptyGlobals,
              uint32_t& localSlots)
        : fixed_(fixed),
          fixedObjects_(fixedObjects),
          localSlots_(localSlots),
          globalsSlot_(fixedObjects.firstClientSlot),
          emptyGlobals_(emptyGlobals) {}

    // Opens the reader and begins the snapshot; nothing is written, and no object read. A file
    // of an earlier release is renumbered first: its named roots are then at the first slot.
    std::optional<StoreFailure> open(const std::string& path, int busyTimeoutMs) {
        path_ = path;
        options_ = storage::OpenOptions{globalsSlot_, busyTimeoutMs};
        options_.fixedEnd = fixedObjects_.end;
        options_.fixedMapOf = fixedObjects_.earlier;
        storage::Status status = storage::openFile(path, options_, reader_);
        if (status.ok()) status = storage::beginSnapshot(*reader_, snapshot_);
        if (!status.ok()) return failureOf(status);
        options_.openHere = true;  // for the writer
        readOnly_ = storage::readOnly(*reader_);
        return std::nullopt;
    }

    uint64_t latest() const override { return snapshot_; }

    ViewMove moveView(uint64_t from, bool wantOthersChanged) override {
        ViewMove move;
        storage::Changes changes;
        if (std::optional<StoreFailure> failure = moveSnapshot(from, changes)) {
            move.failure = std::move(failure);
            return move;
        }
        move.version = snapshot_;
        if (wantOthersChanged) move.othersChanged = slotsOf(changes.objects);
        return move;
    }

    const Object* read(uint32_t slot, uint64_t) const override {
        if (slot < globalsSlot_) return fixed_.read(slot, fixed_.latest());
        if (auto shared = published_.find(slot); shared != published_.end()) return &shared->second;
        if (auto cached = cache_.find(slot); cached != cache_.end()) {
            cached->second.used = ++reads_;
            return &cached->second.object;
        }
        std::optional<storage::StoredObject> stored;
        const storage::Status status = storage::readObject(*reader_, heapRef(slot), stored);
        if (!status.ok()) {
            failure_ = failureOf(status);
            return nullptr;
        }
        // The named roots read as empty until a commit writes them.
        if (!stored && slot != globalsSlot_) return nullptr;
        Cached entry;
        entry.used = ++reads_;
        if (stored) {
            entry.object = objectOf(std::move(stored->image));
            entry.version = stored->version;
        } else {
            entry.object = emptyGlobals_;
        }
        return &cache_.emplace(slot, std::move(entry)).first->second.object;
    }

    std::optional<StoreFailure> takeFailure() override {
        std::optional<StoreFailure> failure = std::move(failure_);
        failure_.reset();
        return failure;
    }

    CommitAnswer commit(CommitRequest& request) override {
        CommitAnswer answer;
        if (readOnly_) {
            answer.failure =
                StoreFailure{ErrorCode::kFileCannotWrite, path_ + ": attempt to write a readonly database"};
            return answer;
        }
        // The reader's snapshot would hold the moved file's log from the writer's check.
        if (std::optional<StoreFailure> failure = openWriter()) {
            answer.failure = std::move(failure);
            if (answer.failure->code == ErrorCode::kFileGone) leaveMovedFile();
            return answer;
        }
        if (OopType local = localReference(request)) {
            answer.failure =
                StoreFailure{ErrorCode::kFileCannotWrite, path_ + ": " + std::to_string(local) +
                                                              " was made while the file could hand out no references"};
            return answer;
        }
        storage::CommitRequest writes;
        writes.objects.reserve(request.images.size());
        const std::unordered_set<uint32_t> checked(request.checked.begin(), request.checked.end());
        for (ObjectImage& image : request.images) {
            // A changed committed object must still be the version this view read.
            uint64_t basedOn = storage::kNeverCommitted;
            if (auto read = cache_.find(image.slot); read != cache_.end() && checked.count(image.slot))
                basedOn = read->second.version;
            writes.objects.push_back({takeImage(image.slot, image.object), basedOn});
        }
        storage::CommitResult result;
        const storage::Status status = storage::commit(*reader_, writes, result);
        if (!status.ok()) {
            for (size_t i = 0; i < writes.objects.size(); ++i)
                restore(writes.objects[i].image, request.images[i].object);
            if (status.code == ErrorCode::kFileConflict) {
                answer.conflicts = slotsOf(result.conflicts);
                std::sort(answer.conflicts.begin(), answer.conflicts.end());
            } else {
                answer.failure = failureOf(status);
                if (status.code == ErrorCode::kFileGone) leaveMovedFile();
            }
            return answer;
        }
        answer.committed = true;
        const uint64_t from = snapshot_;
        storage::Changes changes;
        // The view reads the commit now; it is in the file whatever follows, and a view that
        // cannot tell what else changed reports it at its next read.
        failure_ = movedTo(result.sequence, from, changes);
        answer.version = snapshot_;
        if (request.wantOthersChanged) answer.othersChanged = othersChanged(changes, writes);
        keepWritten(writes, result.sequence);
        return answer;
    }

    void publish(uint32_t slot, Object object) override { published_[slot] = std::move(object); }

    // A slot of the file's, or of the process's own where the file can give none: making an
    // object never fails for the file's sake, only committing it would. While another process
    // holds the lock, an execution waits for it at its polls instead (StoreWait).
    uint32_t reserveSlot(bool mayWait) override {
        if (next_ == end_ && !readOnly_ && !reservingRefused_) {
            uint32_t first = 0;
            storage::Status status;
            if (!openWriter() && (status = storage::reserveSlots(*writer_, kSlotBlock, first)).ok()) {
                // The slot of the named roots is never handed out: every process has it at once.
                next_ = std::max(first, globalsSlot_ + 1);
                end_ = first + kSlotBlock;
            } else if (status.code == ErrorCode::kFileBusy) {
                // A try costs little: the next object asks again.
                if (mayWait) throw StoreWait{failureOf(status)};
            } else {
                // Asked again once the view moves on, not at every object.
                reservingRefused_ = true;
            }
        }
        if (next_ < end_) return next_++;
        return localSlot();
    }

    uint32_t localSlot() {
        if (localSlots_ == kSlotLimit)
            throw StoreFault{{ErrorCode::kFileOutOfReferences, path_ + ": none left for objects of this process"}};
        return localSlots_++;
    }

    uint32_t nextSlot() const override { return next_ < end_ ? next_ : localSlots_; }

    OopType findSymbol(const std::string& name) override {
        if (auto known = symbols_.find(name); known != symbols_.end()) return known->second;
        if (unknown_.count(name)) return 0;
        OopType symbol = 0;
        const storage::Status status = storage::findSymbol(*reader_, name, symbol);
        if (!status.ok()) {
            failure_ = failureOf(status);
            return 0;
        }
        if (symbol) {
            symbols_.emplace(name, symbol);
        } else {
            unknown_.insert(name);
        }
        return symbol;
    }

    // A symbol the file cannot take now (read-only, locked, full, gone) is the view's own, as
    // its objects are then: a commit refuses it, and the view's next move forgets it.
    OopType internSymbol(const std::string& name, Object image, bool mayWait) override {
        if (OopType symbol = findSymbol(name)) return symbol;
        uint32_t slot = reserveSlot(mayWait);
        OopType symbol = 0;
        if (slot < kLocalSlots && !openWriter()) {
            storage::ObjectImage stored = takeImage(slot, image);
            const storage::Status status = storage::internSymbol(*writer_, name, stored, symbol);
            restore(stored, image);
            if (!status.ok()) symbol = 0;
            if (status.code == ErrorCode::kFileBusy && mayWait) throw StoreWait{failureOf(status)};
        }
        if (!symbol) {
            if (slot < kLocalSlots) slot = localSlot();
            symbol = heapRef(slot);
        }
        // Made here or by another process after this view's snapshot began: every view sees it.
        published_[slotOf(symbol)] = std::move(image);
        unknown_.erase(name);
        symbols_[name] = symbol;
        return symbol;
    }

    void retireBefore(uint64_t) override {}

    // Down to three quarters of the limit at once, so that a view reading on past it sorts its
    // cache once per quarter of the limit rather than at every call. The view's snapshot keeps
    // every image it reads in the file: what goes is read again as it was.
    void trim(const std::unordered_set<uint32_t>& keep, size_t limit) override {
        // The changed objects stay, however many they are, and count for nothing.
        if (cache_.size() <= limit + keep.size()) return;
        std::vector<std::pair<uint64_t, uint32_t>> byUse;
        byUse.reserve(cache_.size());
        for (const auto& [slot, cached] : cache_)
            if (!keep.count(slot)) byUse.emplace_back(cached.used, slot);
        if (byUse.size() <= limit) return;
        const size_t dropped = byUse.size() - (limit - limit / 4);
        std::nth_element(byUse.begin(), byUse.begin() + static_cast<std::ptrdiff_t>(dropped), byUse.end());
        for (size_t i = 0; i < dropped; ++i) cache_.erase(byUse[i].second);
    }

    // What this view holds in memory: the objects it read and the symbols it knows.
    size_t objectCount() const override { return cache_.size() + published_.size(); }

private:
    static bool isLocal(OopType oop) { return (oop & 3) == 1 && slotOf(oop) >= kLocalSlots; }

    // The first object of this process's own that the commit would write or refer to, or 0.
    static OopType localReference(const CommitRequest& request) {
        for (const ObjectImage& image : request.images) {
            if (isLocal(heapRef(image.slot))) return heapRef(image.slot);
            if (isLocal(image.object.cls)) return image.object.cls;
            for (const std::vector<OopType>* part : {&image.object.named, &image.object.oops})
                for (OopType oop : *part)
                    if (isLocal(oop)) return oop;
        }
        return 0;
    }

    static std::vector<uint32_t> slotsOf(const std::vector<OopType>& oops) {
        std::vector<uint32_t> slots;
        slots.reserve(oops.size());
        for (OopType oop : oops) slots.push_back(slotOf(oop));
        return slots;
    }

    // A new snapshot, and what commits after `from` wrote, which this view no longer reads as
    // cached. Names not found before may have become symbols since.
    std::optional<StoreFailure> moveSnapshot(uint64_t from, storage::Changes& changes) {
        uint64_t sequence = 0;
        storage::Status status = storage::beginSnapshot(*reader_, sequence);
        if (!status.ok()) {
            if (status.code == ErrorCode::kFileGone) leaveMovedFile();
            return failureOf(status);
        }
        return movedTo(sequence, from, changes);
    }

    // The view reads commit `sequence` now: what commits after `from` wrote goes from the cache.
    std::optional<StoreFailure> movedTo(uint64_t sequence, uint64_t from, storage::Changes& changes) {
        snapshot_ = sequence;
        storage::Status status = storage::changesSince(*reader_, from, changes);
        if (!status.ok()) {
            // Nothing read before is known to be still the view's.
            cache_.clear();
            if (status.code == ErrorCode::kFileGone) leaveMovedFile();
            return failureOf(status);
        }
        reservingRefused_ = false;
        // A symbol made while the file gave no references is made in the file at its next use.
        if (!readOnly_) std::erase_if(symbols_, [](const auto& symbol) { return isLocal(symbol.second); });
        for (OopType oop : changes.objects) cache_.erase(slotOf(oop));
        unknown_.clear();
        return std::nullopt;
    }

    // The file at the path is another now: the commits still in the log go into the moved file
    // (the writer's check does so once the reader's snapshot no longer holds the log), so that
    // a file made or put at the path never reads them.
    void leaveMovedFile() {
        storage::endSnapshot(*reader_);
        storage::stillThere(*reader_);
    }

    // The writer, opened at the first write on the file the reader has open, never on another
    // one put at the path since (nor making one where it was removed); kFileGone once the
    // reader's file moved, checked again after the open for one moved meanwhile.
    std::optional<StoreFailure> openWriter() {
        if (!storage::moved(*reader_) && !writer_) {
            storage::Status status = sharedWriter(path_, options_, writer_);
            if (!status.ok()) return failureOf(status);
            // The reader commits: it too tries the lock once (its view moving meanwhile is held
            // by a read transaction instead).
            storage::tryLocksOnce(*reader_);
        }
        if (!storage::moved(*reader_)) return std::nullopt;
        writer_.reset();
        const storage::Status gone = storage::stillThere(*reader_);  // says what moved
        return gone.ok() ? StoreFailure{ErrorCode::kFileGone, path_} : failureOf(gone);
    }

    // What other commits wrote since the view's last snapshot: all of it but this commit's own
    // writes (the view reads this commit, none after it).
    std::vector<uint32_t> othersChanged(const storage::Changes& changes, const storage::CommitRequest& writes) {
        std::unordered_set<OopType> mine;
        for (const storage::ObjectWrite& write : writes.objects) mine.insert(write.image.oop);
        std::vector<OopType> others;
        for (OopType oop : changes.objects)
            if (!mine.count(oop)) others.push_back(oop);
        return slotsOf(others);
    }

    // The images this commit wrote are what the new snapshot reads: no need to read them back.
    void keepWritten(storage::CommitRequest& writes, uint64_t version) {
        for (storage::ObjectWrite& write : writes.objects) {
            const uint32_t slot = slotOf(write.image.oop);
            cache_[slot] = Cached{objectOf(std::move(write.image)), version, ++reads_};
        }
    }

    const CommittedStore& fixed_;
    const FixedObjects fixedObjects_;
    uint32_t& localSlots_;
    std::string path_;
    bool readOnly_ = false;
    bool reservingRefused_ = false;
    const uint32_t globalsSlot_;
    const Object emptyGlobals_;
    storage::OpenOptions options_;
    storage::FileHandle reader_;
    SharedFile writer_;
    uint64_t snapshot_ = 0;
    mutable std::unordered_map<uint32_t, Cached> cache_;
    mutable std::optional<StoreFailure> failure_;
    std::unordered_map<uint32_t, Object> published_;  // symbols: the same in every snapshot
    std::map<std::string, OopType> symbols_;
    std::set<std::string> unknown_;  // names this snapshot holds no symbol of
    uint32_t next_ = 0, end_ = 0;    // the block of references being handed out
    mutable uint64_t reads_ = 0;     // the view's reads, which date the cache's entries
};

}  // namespace

std::unique_ptr<CommittedStore> openFileStore(const std::string& path, const CommittedStore& fixed,
                                              const FixedObjects& fixedObjects, const Object& emptyGlobals,
                                              int busyTimeoutMs, uint32_t& localSlots, StoreFailure& failure) {
    if (localSlots == 0) localSlots = kLocalSlots;
    auto store = std::make_unique<FileStore>(fixed, fixedObjects, emptyGlobals, localSlots);
    if (std::optional<StoreFailure> refused = store->open(path, busyTimeoutMs)) {
        failure = std::move(*refused);
        return nullptr;
    }
    return store;
}

}  // namespace zafdb
