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
    // The oldest changes first; those handed out are forgotten and may be recorded again.
    size_t taken = std::min(static_cast<size_t>(*count), session->changed.size());
    auto end = session->changed.begin() + static_cast<std::ptrdiff_t>(taken);
    std::copy(session->changed.begin(), end, oops);
    for (auto it = session->changed.begin(); it != end; ++it) session->changedSet.erase(*it);
    session->changed.erase(session->changed.begin(), end);
    *count = static_cast<int32_t>(taken);
}

}  // namespace zafdb
