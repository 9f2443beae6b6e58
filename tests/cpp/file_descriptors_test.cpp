// What a process has open for its sessions of one database file: a connection of each
// session's own (the file and its log), one connection that every session writes references and
// symbols through, and one index (-shm) for them all.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "session_support.h"
#include "storage_support.h"

using namespace harness;
using namespace session_support;

namespace {

// The descriptors of this process open on the file, its log and its index.
struct Opened {
    int file = 0, log = 0, index = 0;
    bool operator==(const Opened&) const = default;
};

void PrintTo(const Opened& opened, std::ostream* out) {
    *out << "file " << opened.file << " log " << opened.log << " index " << opened.index;
}

// The process's resident memory, for the record of what sessions cost.
long long residentKiB() {
    std::ifstream status("/proc/self/status");
    std::string key;
    while (status >> key) {
        long long kib = 0;
        if (key == "VmRSS:" && status >> kib) return kib;
    }
    return -1;
}

Opened openedOn(const std::string& path) {
    const std::filesystem::path file = std::filesystem::canonical(path);
    Opened opened;
    for (const auto& entry : std::filesystem::directory_iterator("/proc/self/fd")) {
        std::error_code gone;  // the iterator's own descriptor, closed by now
        const std::filesystem::path target = std::filesystem::read_symlink(entry.path(), gone);
        if (target == file) ++opened.file;
        if (target == file.string() + "-wal") ++opened.log;
        if (target == file.string() + "-shm") ++opened.index;
    }
    return opened;
}

TEST(DatabaseFileDescriptors, EachSessionAddsItsOwnConnectionAndNoMore) {
    storage_support::TempFolder folder;
    const std::string path = folder.file("many.zafdb");
    std::vector<jint> sessions;
    std::vector<Opened> seen;
    const long long before = residentKiB();
    for (size_t count : {1, 100, 400}) {
        while (sessions.size() < count) {
            sessions.push_back(sessions.empty() ? startSession({.server = path.c_str()}) : loginTo(path.c_str()));
            // A new object takes references through the writer.
            ASSERT_EQ(shown(sessions.back(), "(Array new: 1) size"), "1");
        }
        seen.push_back(openedOn(path));
        std::printf(
            "%zu sessions: %d descriptors on the file, %d on its log, %d on its index; %lld KiB more resident\n", count,
            seen.back().file, seen.back().log, seen.back().index, residentKiB() - before);
    }
    // Each session's reader has the file and its log open; the one writer and the index are the
    // process's. SQLite may hold one descriptor of the file more: that of a connection it closed
    // while others of the process held the file's lock (closing it would drop theirs), kept
    // for the next connection to open.
    for (Opened& opened : seen) {
        EXPECT_LE(opened.file, opened.log + 1);
        opened.file = std::min(opened.file, opened.log);
    }
    EXPECT_EQ(seen, (std::vector<Opened>{{2, 2, 1}, {101, 101, 1}, {401, 401, 1}}));
    for (jint session : sessions) ASSERT_EQ(logout(session), 0);
    EXPECT_EQ(openedOn(path), Opened{});
}

// The writer one session opened serves the next, after the first logged out too; a file put at
// the path while a session still has the former one open gets a writer of its own, and takes
// its references from its own counter.
TEST(DatabaseFileDescriptors, TheSharedWriterWritesOnlyTheFileItOpened) {
    storage_support::TempFolder folder;
    const std::string path = folder.file("shared.zafdb");
    const jint first = startSession({.server = path.c_str()});
    ASSERT_EQ(shown(first, "Globals at: #n put: {1}. System commit"), "true");
    const jint second = loginTo(path.c_str());
    ASSERT_EQ(logout(first), 0);
    EXPECT_EQ(shown(second, "Globals at: #m put: {2}. System commit"), "true");
    Opened opened = openedOn(path);
    EXPECT_LE(opened.file, opened.log + 2);  // the reader closed at the logout's, and one more
    opened.file = std::min(opened.file, opened.log);
    EXPECT_EQ(opened, (Opened{2, 2, 1}));
    // The file moves away with its log and index, the second session still on it.
    for (const char* suffix : {"", "-wal", "-shm"})
        std::filesystem::rename(path + suffix, folder.file("old.zafdb") + suffix);
    const jint third = loginTo(path.c_str());
    const Outcome made = run(third, "Globals at: #k put: (Array new: 1). System commit. Globals at: #k");
    ASSERT_TRUE(made.error.message.empty()) << made.shown;
    EXPECT_EQ(shown(third, "Globals keys printString"), "(#k)");
    const OopType globals = static_cast<OopType>(run(third, "Globals").oop);
    storage_support::FileHandle file;
    ASSERT_EQ(storage_support::shown(zafdb::storage::openFile(path, {globals >> 2, 5000}, file)), "ok");
    uint32_t block = 0;
    ASSERT_EQ(storage_support::shown(zafdb::storage::reserveSlots(*file, 1024, block)), "ok");
    EXPECT_LT(static_cast<uint32_t>(made.oop >> 2), block);
    file.reset();
    ASSERT_EQ(logout(third), 0);
    logout(second);
}

}  // namespace
