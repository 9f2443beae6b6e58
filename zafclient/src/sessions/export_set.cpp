// The export set (references held for the client) and the changed objects of a session.
#include <algorithm>
#include <string>

#include "sessions/collect.h"
#include "table/operations.h"

namespace zafdb {

void opReleaseOops(const OopType* oops, int32_t count) {
    Session* session = requireSession("ZafReleaseOops");
    if (!session) return;
    if (count < 0 || (count > 0 && !oops)) {
        raise(ErrorCode::kBadArgument, "ZafReleaseOops: count " + std::to_string(count));
        return;
    }
    // Releasing a reference that is not held changes nothing.
    for (int32_t i = 0; i < count; ++i) session->exported.erase(oops[i]);
    collectIfDue();
}

void opTakeChangedOops(OopType* oops, int32_t* count) {
    Session* session = requireSession("ZafTakeChangedOops");
    if (!session || !count) {
        if (session) raise(ErrorCode::kBadArgument, "ZafTakeChangedOops: no count");
        if (count) *count = 0;
        return;
    }
    if (*count < 0 || (*count > 0 && !oops)) {
        raise(ErrorCode::kBadArgument, "ZafTakeChangedOops: room for " + std::to_string(*count));
        *count = 0;
        return;
    }
    // The oldest changes first; those handed out are forgotten and may be recorded again. A
    // stale entry (its object gone) is dropped on the way.
    const size_t room = static_cast<size_t>(*count);
    size_t taken = 0;
    auto it = session->changed.begin();
    for (; it != session->changed.end() && taken < room; ++it) {
        if (session->changedSet.erase(*it)) {
            oops[taken++] = *it;
        } else if (session->staleChanges > 0) {
            --session->staleChanges;
        }
    }
    session->changed.erase(session->changed.begin(), it);
    *count = static_cast<int32_t>(taken);
}

void forgetChangesOf(Session& session, const std::vector<OopType>& gone) {
    for (OopType oop : gone) session.staleChanges += session.changedSet.erase(oop);
    // Swept out once they outnumber the live ones: each entry is swept at most once.
    if (session.staleChanges * 2 <= session.changed.size()) return;
    std::erase_if(session.changed, [&](OopType oop) { return session.changedSet.count(oop) == 0; });
    session.staleChanges = 0;
}

int32_t liveChanges(const Session& session, OopType* oops, int32_t room) {
    int32_t i = 0;
    for (auto it = session.changed.begin(); oops && it != session.changed.end() && i < room; ++it)
        if (session.changedSet.count(*it)) oops[i++] = *it;
    return static_cast<int32_t>(session.changedSet.size());
}

}  // namespace zafdb
