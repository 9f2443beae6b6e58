// A session's connection that writes to its database file opens at its first write: a login
// that only reads opens the file once, and a file replaced before that first write is refused
// as gone, with nothing of the session's going into the file now at the path.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "session_support.h"
#include "storage_support.h"

using namespace harness;
using namespace records;
using namespace session_support;

namespace {

// How many descriptors of this process have the file at path open (its log and index aside).
int openedTimes(const std::string& path) {
    const std::filesystem::path file = std::filesystem::canonical(path);
    int count = 0;
    for (const auto& entry : std::filesystem::directory_iterator("/proc/self/fd")) {
        std::error_code gone;  // the iterator's own descriptor, closed by now
        if (std::filesystem::read_symlink(entry.path(), gone) == file) ++count;
    }
    return count;
}

class DatabaseFileWriter : public ::testing::Test {
protected:
    storage_support::TempFolder folder;
    const std::string path = folder.file("shop.zafdb");
    // A file holding the global n, {1}, and no session on it.
    void SetUp() override {
        const jint maker = startSession({.server = path.c_str()});
        ASSERT_EQ(shown(maker, "Globals at: #n put: {1}. System commit"), "true");
        ASSERT_EQ(logout(maker), 0);
    }
};

TEST_F(DatabaseFileWriter, ALoginThatOnlyReadsOpensTheFileOnceAndItsFirstWriteOpensItAgain) {
    const jint session = loginTo(path.c_str());
    std::vector<int> opened = {openedTimes(path)};
    EXPECT_EQ(shown(session, "(Globals at: #n) at: 1"), "1");
    opened.push_back(openedTimes(path));
    EXPECT_EQ(shown(session, "n at: 1 put: 2. System commit"), "true");
    opened.push_back(openedTimes(path));
    EXPECT_EQ(opened, (std::vector<int>{1, 1, 2}));
    EXPECT_EQ(logout(session), 0);
    EXPECT_EQ(openedTimes(path), 0);
}

TEST_F(DatabaseFileWriter, AFileReplacedBeforeTheFirstWriteIsGoneAndTheNewFileIsLeftAlone) {
    const jint session = loginTo(path.c_str());
    EXPECT_EQ(shown(session, "(Globals at: #n) at: 1"), "1");
    const std::string other = folder.file("other.zafdb");
    const jint elsewhere = loginTo(other.c_str());
    EXPECT_EQ(shown(elsewhere, "Globals at: #m put: {5}. System commit"), "true");
    EXPECT_EQ(logout(elsewhere), 0);
    ASSERT_EQ(std::rename(other.c_str(), path.c_str()), 0);
    EXPECT_EQ(shown(session, "n at: 1 put: 2. Globals at: #k put: 3. System commit"),
              "error 4067: database file was removed or replaced while open: " + path + "; abort to go on");
    const jint after = loginTo(path.c_str());
    EXPECT_EQ(shown(after, "{Globals includesKey: #n. Globals includesKey: #k. (Globals at: #m) at: 1} printString"),
              "(false false 5)");
}

}  // namespace
