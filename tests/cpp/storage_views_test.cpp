// Views of the database file that hold no SQLite transaction between calls: each reads the
// commit it began at while others commit, the images kept for them go once no view reads them
// (a view of a process that died included), and the log stays within its bound meanwhile.
#include <sqlite3.h>
#include <sys/stat.h>

#include <chrono>
#include <csignal>
#include <tuple>

#include "storage_support.h"

using namespace storage_support;

namespace {

// The -wal is copied into the file whenever it passes 1 MiB: it stays under twice that (well
// within the 4 MiB it must never reach) while sessions stay open.
constexpr off_t kLogBound = 2 << 20;

off_t sizeOf(const std::string& path) {
    struct stat info {};
    return stat(path.c_str(), &info) == 0 ? info.st_size : 0;
}

// Rows of a query on the file as another program reads them: each row's columns as text.
std::vector<std::string> rowsOf(const std::string& path, const std::string& sql) {
    sqlite3* db = nullptr;
    std::vector<std::string> rows;
    if (sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
        sqlite3_exec(
            db, sql.c_str(),
            [](void* out, int count, char** values, char**) {
                std::string row;
                for (int i = 0; i < count; ++i) row += (i ? " " : "") + std::string(values[i] ? values[i] : "null");
                static_cast<std::vector<std::string>*>(out)->push_back(row);
                return 0;
            },
            &rows, nullptr);
    }
    sqlite3_close(db);
    return rows;
}

// The images kept for views, as "ref version until".
std::vector<std::string> keptImages(const std::string& path) {
    return rowsOf(path, "SELECT ref, version, until FROM old_objects ORDER BY ref, version");
}

std::string kept(OopType oop, uint64_t version, uint64_t until) {
    return std::to_string(oop) + " " + std::to_string(version) + " " + std::to_string(until);
}

class StorageViews : public testing::Test {
protected:
    void SetUp() override {
        ASSERT_FALSE(folder.path().empty()) << "mkdtemp failed";
        ASSERT_EQ(shown(openAt(path, file)), "ok");
        uint32_t first = 0;
        ASSERT_EQ(shown(reserveSlots(*file, 2, first)), "ok");
        counter = ref(first);
        text = ref(first + 1);
        // The committing handle has a view of its own, as a session's has.
        uint64_t sequence = 0;
        ASSERT_EQ(shown(beginSnapshot(*file, sequence)), "ok");
        commitCounter(1);
    }
    // Commits the counter at value, based on the version the last commit gave it.
    void commitCounter(int32_t value) {
        CommitResult result;
        ASSERT_EQ(shown(commit(*file, {{{counterImage(counter, value), counterVersion}}, {}}, result)), "ok");
        counterVersion = result.sequence;
    }
    // A handle with a view that reads the file's latest commit.
    FileHandle viewer(uint64_t& sequence) {
        FileHandle handle;
        EXPECT_EQ(shown(openAt(path, handle)), "ok");
        EXPECT_EQ(shown(beginSnapshot(*handle, sequence)), "ok");
        return handle;
    }
    int32_t counterIn(FileState& handle) {
        std::optional<StoredObject> read;
        EXPECT_EQ(shown(readObject(handle, counter, read)), "ok");
        return read ? intValue(read->image.named.at(0)) : -1;
    }

    TempFolder folder;
    std::string path = folder.file("views.zafdb");
    FileHandle file;
    OopType counter = 0, text = 0;
    uint64_t counterVersion = kNeverCommitted;
};

// Views begun at commits 1 to 4 while the counter goes to 5: each reads its own value, and the
// file keeps just the images the views read, each as long as one does.
TEST_F(StorageViews, EachViewReadsTheCommitItBeganAtAndTheFileKeepsOnlyWhatViewsRead) {
    std::vector<FileHandle> views;
    for (int32_t value = 2; value <= 5; ++value) {
        uint64_t sequence = 0;
        views.push_back(viewer(sequence));
        EXPECT_EQ(sequence, static_cast<uint64_t>(value - 1));
        commitCounter(value);
    }
    for (size_t i = 0; i < views.size(); ++i) EXPECT_EQ(counterIn(*views[i]), static_cast<int32_t>(i + 1)) << i;
    EXPECT_EQ(keptImages(path), (std::vector<std::string>{kept(counter, 1, 2), kept(counter, 2, 3), kept(counter, 3, 4),
                                                          kept(counter, 4, 5)}));
    // A view that ends, or moves on, lets go of its image; the others keep theirs.
    ASSERT_EQ(shown(endSnapshot(*views[1])), "ok");
    uint64_t sequence = 0;
    ASSERT_EQ(shown(beginSnapshot(*views[3], sequence)), "ok");
    EXPECT_EQ(sequence, 5u);
    EXPECT_EQ(counterIn(*views[3]), 5);
    EXPECT_EQ(keptImages(path), (std::vector<std::string>{kept(counter, 1, 2), kept(counter, 3, 4)}));
    EXPECT_EQ(counterIn(*views[0]), 1);
    EXPECT_EQ(counterIn(*views[2]), 3);
    // Without a view, a handle reads the latest commit.
    EXPECT_EQ(counterIn(*views[1]), 5);
    views.clear();
    EXPECT_EQ(keptImages(path), std::vector<std::string>{});
    EXPECT_EQ(rowsOf(path, "SELECT sequence FROM views"), std::vector<std::string>{"5"});
}

// One handle commits 3,000 times while another's view stays at the first commit: the view reads
// it throughout, the log never passes its bound, and the file keeps one image for the view.
TEST_F(StorageViews, ALogWithinItsBoundWhileAViewStaysOpenAcrossThousandsOfCommits) {
    uint64_t sequence = 0;
    FileHandle idle = viewer(sequence);
    ASSERT_EQ(counterIn(*idle), 1);
    off_t largestLog = 0;
    const auto start = std::chrono::steady_clock::now();
    for (int32_t value = 2; value <= 3001; ++value) {
        commitCounter(value);
        largestLog = std::max(largestLog, sizeOf(path + "-wal"));
        if (value % 500 == 0) {
            ASSERT_EQ(counterIn(*idle), 1) << value;
        }
    }
    const auto took = std::chrono::steady_clock::now() - start;
    EXPECT_LT(largestLog, kLogBound);
    EXPECT_EQ(keptImages(path), std::vector<std::string>{kept(counter, 1, 2)});
    EXPECT_EQ(counterIn(*file), 3001);
    RecordProperty("largest_log_bytes", std::to_string(largestLog));
    RecordProperty("file_bytes", std::to_string(sizeOf(path)));
    RecordProperty("commits_ms", std::to_string(std::chrono::duration_cast<std::chrono::milliseconds>(took).count()));
}

// 8,000 commits of a 20 KB string, with one view staying at the first and another moving on
// every tenth: the log stays within its bound and the file grows by no replaced image.
TEST_F(StorageViews, TheFileGrowsOnlyByWhatViewsReadWhileBigImagesAreReplaced) {
    uint64_t sequence = 0;
    FileHandle idle = viewer(sequence), moving = viewer(sequence);
    ObjectImage image{text, 1169, 1, {}, {}, std::vector<uint8_t>(20 * 1024, 'a')};
    uint64_t version = kNeverCommitted;
    off_t largestLog = 0, fileAfterFirst = 0;
    for (int i = 0; i < 8000; ++i) {
        image.bytes[i % image.bytes.size()] = static_cast<uint8_t>('b' + i % 20);
        CommitResult result;
        ASSERT_EQ(shown(commit(*file, {{{image, version}}, {}}, result)), "ok") << i;
        version = result.sequence;
        largestLog = std::max(largestLog, sizeOf(path + "-wal"));
        if (i == 99) fileAfterFirst = sizeOf(path);
        if (i % 10 == 0) {
            ASSERT_EQ(shown(beginSnapshot(*moving, sequence)), "ok");
            std::optional<StoredObject> read;
            ASSERT_EQ(shown(readObject(*moving, text, read)), "ok");
            ASSERT_TRUE(read);
            ASSERT_EQ(read->image, image) << i;
        }
    }
    EXPECT_LT(largestLog, kLogBound);
    // The idle view never saw the string; its counter image is the one kept for it.
    std::optional<StoredObject> read;
    ASSERT_EQ(shown(readObject(*idle, text, read)), "ok");
    EXPECT_FALSE(read);
    EXPECT_EQ(counterIn(*idle), 1);
    // One replaced string image at most, for the moving view; the log of commits is small.
    const off_t grown = sizeOf(path) - fileAfterFirst;
    EXPECT_LT(grown, 256 * 1024) << "from " << fileAfterFirst;
    RecordProperty("largest_log_bytes", std::to_string(largestLog));
    RecordProperty("file_bytes", std::to_string(sizeOf(path)));
}

// A view that another process took for dead (a process it cannot see, in another namespace of
// process ids): what it reads is no longer kept for it, so it reads nothing more, with an error,
// until it moves on.
TEST_F(StorageViews, AViewDroppedByAnotherProcessReadsNoMoreUntilItMovesOn) {
    uint64_t sequence = 0;
    FileHandle idle = viewer(sequence);
    commitCounter(2);
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(path.c_str(), &db), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(db, "DELETE FROM views WHERE sequence = 1", nullptr, nullptr, nullptr), SQLITE_OK);
    sqlite3_close(db);
    commitCounter(3);
    std::optional<StoredObject> read;
    EXPECT_EQ(shown(readObject(*idle, counter, read)),
              "4066 database file cannot be read: " + path +
                  ": another process took this view for one of a process that ended, and dropped what it read; "
                  "abort to read the latest commit");
    EXPECT_FALSE(read);
    ASSERT_EQ(shown(beginSnapshot(*idle, sequence)), "ok");
    EXPECT_EQ(sequence, 3u);
    EXPECT_EQ(counterIn(*idle), 3);
    // Registered anew, it holds still again.
    commitCounter(4);
    EXPECT_EQ(counterIn(*idle), 3);
}

// A view that moves while another process holds the lock is held by a SQLite read transaction
// until it moves again: it reads its commit; a commit through it registers it at that commit,
// and one that is refused leaves it reading nothing until it moves on.
TEST_F(StorageViews, AViewMovedWhileTheLockIsHeldStillReadsItsCommit) {
    FileHandle waiting;
    ASSERT_EQ(shown(openAt(path, waiting, 200)), "ok");
    sqlite3* holder = nullptr;
    ASSERT_EQ(sqlite3_open(path.c_str(), &holder), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(holder, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr), SQLITE_OK);
    uint64_t sequence = 0;
    ASSERT_EQ(shown(beginSnapshot(*waiting, sequence)), "ok");
    EXPECT_EQ(sequence, 1u);
    sqlite3_exec(holder, "ROLLBACK", nullptr, nullptr, nullptr);
    sqlite3_close(holder);
    commitCounter(2);
    EXPECT_EQ(counterIn(*waiting), 1);
    CommitResult result;
    EXPECT_EQ(shown(commit(*waiting, {{{counterImage(counter, 5), 1}}, {}}, result)).substr(0, 4), "4064");
    std::optional<StoredObject> read;
    EXPECT_EQ(shown(readObject(*waiting, counter, read)),
              "4066 database file cannot be read: " + path +
                  ": this view's commit was let go for a commit that did not go through; abort to read the latest "
                  "commit");
    ASSERT_EQ(shown(beginSnapshot(*waiting, sequence)), "ok");
    EXPECT_EQ(sequence, 2u);
    ASSERT_EQ(shown(commit(*waiting, {{{counterImage(counter, 3), 2}}, {}}, result)), "ok");
    counterVersion = result.sequence;
    commitCounter(4);
    EXPECT_EQ(counterIn(*waiting), 3);
}

// A view of a process killed while it had one: another process finds it dead and drops it, with
// the images only it read: at the next new view, and among commits.
class StorageDeadViews : public StorageViews, public testing::WithParamInterface<bool> {};

TEST_P(StorageDeadViews, AViewOfAProcessThatDiedPinsNothing) {
    const pid_t child = forked([this] {
        FileHandle mine;
        uint64_t sequence = 0;
        if (!openAt(path, mine).ok() || !beginSnapshot(*mine, sequence).ok()) return 1;
        raise(SIGKILL);
        return 2;
    });
    ASSERT_EQ(exitStatus(child), 128 + SIGKILL);
    commitCounter(2);
    ASSERT_EQ(keptImages(path), std::vector<std::string>{kept(counter, 1, 2)});
    const bool byNewView = GetParam();
    uint64_t sequence = 0;
    FileHandle later;
    if (byNewView) {
        later = viewer(sequence);
    } else {
        for (int32_t value = 3; counterVersion < 64; ++value) commitCounter(value);
    }
    EXPECT_EQ(keptImages(path), std::vector<std::string>{});
    EXPECT_EQ(rowsOf(path, "SELECT count(*) FROM views WHERE pid = " + std::to_string(child)),
              std::vector<std::string>{"0"});
    EXPECT_EQ(rowsOf(path, "SELECT count(*) FROM views"), std::vector<std::string>{byNewView ? "2" : "1"});
}

INSTANTIATE_TEST_SUITE_P(Finders, StorageDeadViews, testing::Values(true, false),
                         [](const testing::TestParamInfo<bool>& each) {
                             return std::string(each.param ? "ANewView" : "Commits");
                         });

// The file made as the version before views made it: checksums, no registry of views.
void makeFirstFormat(const std::string& path) {
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(path.c_str(), &db), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(db, "DROP TABLE views; DROP TABLE old_objects; PRAGMA user_version = 2", nullptr, nullptr,
                           nullptr),
              SQLITE_OK);
    // Its log and index stay, as the library keeps them, so that a read-only mount can read it.
    int persist = 1;
    sqlite3_file_control(db, "main", SQLITE_FCNTL_PERSIST_WAL, &persist);
    sqlite3_close(db);
}

// A file of the format before views is brought to this one when opened, and what it holds reads as
// before.
TEST_F(StorageViews, AFileOfTheFormatBeforeViewsIsBroughtToThisOneWhenOpened) {
    file.reset();
    makeFirstFormat(path);
    ASSERT_EQ(shown(openAt(path, file)), "ok");
    EXPECT_EQ(rowsOf(path, "PRAGMA user_version"), std::vector<std::string>{"3"});
    uint64_t sequence = 0;
    FileHandle idle = viewer(sequence);
    EXPECT_EQ(sequence, 1u);
    ASSERT_EQ(shown(beginSnapshot(*file, sequence)), "ok");
    commitCounter(2);
    EXPECT_EQ(counterIn(*idle), 1);
    EXPECT_EQ(counterIn(*file), 2);
}

// One that can only be read is read as it is, its view a SQLite read transaction.
TEST(StorageViewsReadOnly, AFileOfTheFormatBeforeViewsThatCanOnlyBeReadIsReadAsItIs) {
    if (geteuid() != 0) GTEST_SKIP() << "a read-only mount needs root";
    SmallDisk disk("1m");
    if (!disk.mounted()) GTEST_SKIP() << disk.reason();
    const std::string path = disk.file("old.zafdb");
    FileHandle file;
    uint32_t first = 0;
    ASSERT_NO_FATAL_FAILURE(openWithObject(path, file, 1, counterOfSeven, first));
    file.reset();
    makeFirstFormat(path);
    ASSERT_TRUE(disk.makeReadOnly()) << std::strerror(errno);
    const std::string before = fileBytes(path);
    ASSERT_EQ(shown(openAt(path, file)), "ok");
    uint64_t sequence = 0;
    ASSERT_EQ(shown(beginSnapshot(*file, sequence)), "ok");
    EXPECT_EQ(sequence, 1u);
    std::optional<StoredObject> read;
    ASSERT_EQ(shown(readObject(*file, ref(first), read)), "ok");
    ASSERT_TRUE(read);
    EXPECT_EQ(read->image, counterImage(ref(first), 7));
    EXPECT_EQ(rowsOf(path, "PRAGMA user_version"), std::vector<std::string>{"2"});
    file.reset();
    EXPECT_EQ(fileBytes(path), before);
}

}  // namespace
