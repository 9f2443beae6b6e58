// Commit and abort of a session's view (database.h): what a commit publishes, the conflict
// check, and the changed objects that others' commits leave for the session.
#include <algorithm>
#include <limits>

#include "database.h"

namespace zafdb {

namespace {

// The session's own objects that a published image refers to, and what they refer to, without
// recursion: object graphs may be deep.
void addReached(const Session& session, const Object& object, std::unordered_set<uint32_t>* published,
                std::vector<uint32_t>* pending) {
    auto reach = [&](OopType oop) {
        if (!isHeapRef(oop)) return;
        const uint32_t slot = slotOf(oop);
        if (!session.own.count(slot) || session.copies.count(slot)) return;
        if (published->insert(slot).second) pending->push_back(slot);
    };
    reach(object.cls);
    for (OopType oop : object.named) reach(oop);
    for (OopType oop : object.oops) reach(oop);
}

// Every committed object the session changed, and every object of its own that these reach,
// ascending: the commit's log then reads the same in every run.
std::vector<uint32_t> publishedBy(const Session& session) {
    std::unordered_set<uint32_t> published(session.copies.begin(), session.copies.end());
    std::vector<uint32_t> pending(session.copies.begin(), session.copies.end());
    while (!pending.empty()) {
        const uint32_t slot = pending.back();
        pending.pop_back();
        addReached(session, session.own.at(slot), &published, &pending);
    }
    std::vector<uint32_t> slots(published.begin(), published.end());
    std::sort(slots.begin(), slots.end());
    return slots;
}

// The session holds the reference: it read it, keeps it for the client, or its state holds it.
bool hasSeen(const Session& session, uint32_t slot) {
    const OopType oop = heapRef(slot);
    return session.seen.count(slot) || session.exported.count(oop) || session.roots.count(oop);
}

// Records as changed what other sessions' commits wrote that the session had seen.
void recordOthersChanges(Session& session, const std::vector<uint32_t>& slots) {
    for (uint32_t slot : slots)
        if (hasSeen(session, slot)) recordChangeIn(session, heapRef(slot));
}

}  // namespace

SessionCommit commitSession(Session& session) {
    methodsChanged();
    CommittedStore& store = *session.store;
    SessionCommit outcome;
    if (session.copies.empty()) {
        // Nothing to publish: the view moves on, as after an abort of nothing.
        ViewMove move = store.moveView(session.base, session.dirtyTracking);
        if (move.failure) {
            outcome.failure = std::move(move.failure);
            return outcome;
        }
        session.base = move.version;
        recordOthersChanges(session, move.othersChanged);
        retireUnread();
        outcome.committed = true;
        return outcome;
    }
    const std::vector<uint32_t> published = publishedBy(session);
    CommitRequest request;
    request.base = session.base;
    request.checked.assign(session.copies.begin(), session.copies.end());
    std::sort(request.checked.begin(), request.checked.end());
    request.othersRead = db().sessions.size() > 1;  // every other view reads an older commit
    request.wantOthersChanged = session.dirtyTracking;
    // The images move into the request, and back when the commit is refused.
    request.images.reserve(published.size());
    for (uint32_t slot : published) {
        auto mine = session.own.find(slot);
        request.images.push_back({slot, std::move(mine->second)});
        session.own.erase(mine);
    }
    CommitAnswer answer = store.commit(request);
    if (!answer.committed) {
        for (ObjectImage& image : request.images) session.own.emplace(image.slot, std::move(image.object));
        for (uint32_t slot : answer.conflicts) outcome.conflicts.push_back(heapRef(slot));
        outcome.failure = std::move(answer.failure);
        return outcome;
    }
    for (uint32_t slot : published) session.seen.insert(slot);
    session.copies.clear();
    session.base = answer.version;
    recordOthersChanges(session, answer.othersChanged);
    retireUnread();
    outcome.committed = true;
    return outcome;
}

std::optional<StoreFailure> abortSession(Session& session) {
    methodsChanged();
    // What the session changed reads as committed again: the client's copies of it are stale.
    std::vector<uint32_t> reverted(session.copies.begin(), session.copies.end());
    std::sort(reverted.begin(), reverted.end());
    for (uint32_t slot : reverted) {
        session.own.erase(slot);
        recordChangeIn(session, heapRef(slot));
    }
    session.copies.clear();
    ViewMove move = session.store->moveView(session.base, session.dirtyTracking);
    // A file gone has no later commit to move to: the changes are dropped all the same, and the
    // view reads on what it read.
    if (move.failure && move.failure->code == ErrorCode::kFileGone) return std::nullopt;
    if (move.failure) return move.failure;
    session.base = move.version;
    recordOthersChanges(session, move.othersChanged);
    retireUnread();
    return std::nullopt;
}

void retireUnread() {
    Database& d = db();
    uint64_t oldest = d.committed->latest();
    for (const auto& [number, session] : d.sessions)
        if (session.store == d.committed.get()) oldest = std::min(oldest, session.base);
    d.committed->retireBefore(oldest);
}

}  // namespace zafdb
