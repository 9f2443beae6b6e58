#include "sessions/collect.h"

#include <algorithm>

namespace zafdb {

namespace {

// Marks a session's own objects with the number of the collection in progress, so that no mark
// needs clearing. Committed objects stay: they belong to the database, and their images never
// refer to a session's own objects (a commit publishes what they reach).
class Marker {
public:
    Marker(Session& session, uint32_t collection) : session_(session), collection_(collection) {}

    void mark(OopType oop) {
        if (!isHeapRef(oop)) return;
        auto found = session_.own.find(slotOf(oop));
        if (found == session_.own.end() || found->second.collectionMark == collection_) return;
        found->second.collectionMark = collection_;
        pending_.push_back(&found->second);
    }

    void markError(const std::optional<ZafErrorRecord>& error) {
        if (!error) return;
        mark(error->category);
        mark(error->context);
        for (int32_t i = 0; i < error->argCount && i < kMaxErrorArgs; ++i) mark(error->args[i]);
    }

    // Everything the marked objects reach, without recursion: object graphs may be deep.
    void trace() {
        while (!pending_.empty()) {
            const Object* object = pending_.back();
            pending_.pop_back();
            mark(object->cls);
            for (OopType oop : object->named) mark(oop);
            for (OopType oop : object->oops) mark(oop);
            traced_ += 1 + object->named.size() + object->oops.size();
        }
    }

    // The references looked at: what the collection cost.
    size_t traced() const { return traced_; }

private:
    Session& session_;
    uint32_t collection_;
    std::vector<const Object*> pending_;
    size_t traced_ = 0;
};

// What the session holds: its export set, its state's roots, its errors, and its changes to
// committed objects, which a commit will publish.
void markRoots(Session& session, Marker& marker) {
    for (OopType oop : session.exported) marker.mark(oop);
    for (OopType oop : session.roots) marker.mark(oop);
    for (uint32_t slot : session.copies) marker.mark(heapRef(slot));
    marker.markError(session.pendingError);
    marker.markError(session.heldError);
    marker.markError(db().pendingError);
}

// Drops the session's own objects that nothing it holds reaches; a gone object has no changes
// left to report. The cost is in proportion to the session's own objects and what went, never
// to the changes it recorded since the client last took them.
void sweep(Session& session, uint32_t collection) {
    std::vector<OopType> gone;
    std::erase_if(session.own, [&](const auto& entry) {
        if (entry.second.collectionMark == collection) return false;
        gone.push_back(heapRef(entry.first));
        return true;
    });
    if (!gone.empty()) forgetChangesOf(session, gone);
}

void collect() {
    Database& d = db();
    const uint32_t collection = ++d.collections;
    // The next collection comes after as many allocations as this one looked at references,
    // so that large live collections (an array of a million) cost no more per allocation.
    size_t live = 0;
    for (auto& [number, session] : d.sessions) {
        Marker marker(session, collection);
        markRoots(session, marker);
        marker.trace();
        sweep(session, collection);
        live += std::max(session.own.size(), marker.traced());
    }
    d.liveAfterCollection = live;
    d.allocationsSinceCollection = 0;
}

}  // namespace

bool collectionDue() {
    const Database& d = db();
    const size_t interval = std::max(kMinCollectionInterval, d.liveAfterCollection);
    return d.settings.collectEagerly || d.allocationsSinceCollection >= interval;
}

void collectIfDue() {
    if (collectionDue()) collect();
}

}  // namespace zafdb
