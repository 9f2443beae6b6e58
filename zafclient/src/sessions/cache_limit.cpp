// The limit on what a session of a database file keeps of the objects it read.
#include "database.h"

namespace zafdb {

namespace {

// A session that reads a file keeps so many of the objects it read (some 20 MB of short
// strings) unless the setting says otherwise.
constexpr long long kDefaultFileCacheObjects = 100000;

size_t fileCacheObjects(const Database& d) {
    const long long setting = d.settings.fileCacheObjects;
    return static_cast<size_t>(setting > 0 ? setting : kDefaultFileCacheObjects);
}

}  // namespace

void limitReadObjects(int session) noexcept {
    try {
        Database& d = db();
        auto found = d.sessions.find(session);
        if (found == d.sessions.end() || !found->second.fileStore) return;
        found->second.fileStore->trim(found->second.copies, fileCacheObjects(d));
    } catch (...) {
        // Out of memory while sorting the cache: it stays as it is until the next call.
    }
}

}  // namespace zafdb
