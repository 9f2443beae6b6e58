/*
 * Mark-and-sweep collection of the heap. When enough has been allocated, a run numbers itself,
 * marks the roots, traces what they reach, then erases each heap entry that lacks the run's
 * number. An object known only to a local variable of a caller is no root, so collectIfDue belongs
 * where no such reference is still needed.
 */
#include "collect.h"

#include <algorithm>

namespace zafdb {

namespace {

// Marks with the number of the collection in progress, so that no mark needs clearing.
class Marker {
public:
    explicit Marker(uint32_t collection) : collection_(collection) {}

    void mark(OopType oop) {
        Object* object = lookup(oop);
        // Marked when queued, not when traced: an object enters pending_ at most once per run, so
        // cycles end.
        if (!object || object->collectionMark == collection_) return;
        object->collectionMark = collection_;
        pending_.push_back(object);
    }

    void markError(const std::optional<ZafErrorRecord>& error) {
        if (!error) return;
        mark(error->category);
        mark(error->context);
        // argCount may exceed what args holds; the second bound stops the read there.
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
        }
    }

private:
    uint32_t collection_;
    std::vector<const Object*> pending_;
};

void markRoots(Marker& marker) {
    Database& d = db();
    for (auto& [slot, object] : d.heap) {
        const OopType oop = heapRef(slot);
        if (isFixedObject(oop)) marker.mark(oop);
    }
    for (auto& [number, session] : d.sessions) {
        for (OopType oop : session.exported) marker.mark(oop);
        for (OopType oop : session.roots) marker.mark(oop);
        marker.markError(session.pendingError);
        marker.markError(session.heldError);
    }
    marker.markError(d.pendingError);
    for (auto& [name, oop] : d.classesByName) marker.mark(oop);
    for (auto& [name, oop] : d.symbols) marker.mark(oop);
}

// A gone object has no changes left to report.
void forgetChanges() {
    for (auto& [number, session] : db().sessions) {
        // Needs the sweep done first, since lookup must already miss the erased objects. Both
        // containers are filtered alike to stay in step.
        std::erase_if(session.changed, [](OopType oop) { return lookup(oop) == nullptr; });
        std::erase_if(session.changedSet, [](OopType oop) { return lookup(oop) == nullptr; });
    }
}

void collect() {
    Database& d = db();
    // Raised before marking, so marks left by the previous run count as unmarked.
    const uint32_t collection = ++d.collections;
    Marker marker(collection);
    markRoots(marker);
    marker.trace();
    const size_t before = d.heap.size();
    std::erase_if(d.heap, [collection](const auto& entry) { return entry.second.collectionMark != collection; });
    if (d.heap.size() != before) forgetChanges();
    d.liveAfterCollection = d.heap.size();
    d.allocationsSinceCollection = 0;
}

}  // namespace

void collectIfDue() {
    Database& d = db();
    // Waiting grows with the heap: if 1,000,000 objects survived and the minimum is lower, the
    // next run comes at 1,000,000 allocations, which spreads the cost of tracing them.
    const size_t interval = std::max(kMinCollectionInterval, d.liveAfterCollection);
    if (d.settings.collectEagerly || d.allocationsSinceCollection >= interval) collect();
}

}  // namespace zafdb
