#include "collect.h"

#include <set>

namespace zafdb {

namespace {

using OopSet = std::set<OopType>;

void spare(OopSet& doomed, OopType oop) { doomed.erase(oop); }

void spareError(OopSet& doomed, const std::optional<ZafErrorRecord>& error) {
    if (!error) return;
    spare(doomed, error->category);
    spare(doomed, error->context);
    for (int32_t i = 0; i < error->argCount && i < 10; ++i) spare(doomed, error->args[i]);
}

// Everything outside the heap that holds references.
void spareHeldOutsideTheHeap(OopSet& doomed) {
    Database& d = db();
    for (auto& [number, session] : d.sessions) {
        for (OopType oop : session.exported) spare(doomed, oop);
        for (OopType oop : session.roots) spare(doomed, oop);
        spareError(doomed, session.pendingError);
        spareError(doomed, session.heldError);
    }
    spareError(doomed, d.pendingError);
    for (auto& [name, oop] : d.classesByName) spare(doomed, oop);
    for (auto& [name, oop] : d.symbols) spare(doomed, oop);
}

// One pass over the heap: spares every candidate that an object outside the candidates
// refers to. Answers whether it spared any, since those may in turn hold candidates.
bool spareReferencedOnce(OopSet& doomed) {
    size_t before = doomed.size();
    std::vector<std::optional<Object>>& heap = db().heap;
    for (size_t slot = 0; slot < heap.size() && !doomed.empty(); ++slot) {
        if (!heap[slot]) continue;
        OopType self = static_cast<OopType>((slot << 2) | 1u);
        if (doomed.count(self)) continue;
        const Object& object = *heap[slot];
        spare(doomed, object.cls);
        for (OopType oop : object.named) spare(doomed, oop);
        for (OopType oop : object.oops) spare(doomed, oop);
    }
    return doomed.size() != before;
}

void discard(OopType oop) {
    db().heap[oop >> 2].reset();
    // A gone object has no changes left to report.
    for (auto& [number, session] : db().sessions) {
        if (!session.changedSet.erase(oop)) continue;
        std::erase(session.changed, oop);
    }
}

}  // namespace

void collectReleased(const std::vector<OopType>& released) {
    OopSet doomed;
    for (OopType oop : released)
        if (lookup(oop) && !isFixedObject(oop)) doomed.insert(oop);
    if (doomed.empty()) return;
    spareHeldOutsideTheHeap(doomed);
    while (!doomed.empty() && spareReferencedOnce(doomed)) {
    }
    for (OopType oop : doomed) discard(oop);
}

}  // namespace zafdb
