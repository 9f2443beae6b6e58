// The database kept in a file, through the natives: a login to a path makes it, what a session
// commits is there for the next login and for any other handle on the file, references are
// unique across handles, and a file that cannot serve (not ours, newer, read-only, locked,
// removed, a full disk) is a clear error with nothing committed lost.
#include <gtest/gtest.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "session_support.h"
#include "storage_support.h"
#include "zafstandin.h"

using namespace harness;
using namespace records;
using namespace session_support;

namespace {

// A login to server that fails: the error it answers, as "N: message".
std::string refusedLogin(const std::string& server) {
    jni()->PushLocalFrame(4);
    jobject exc = newException();
    const jint code = loginTo(server.c_str(), exc);
    const ExceptionRecord error = readException(exc);
    jni()->PopLocalFrame(nullptr);
    EXPECT_EQ(code, -1);
    return std::to_string(error.number) + ": " + error.message;
}

class DatabaseFile : public ::testing::Test {
protected:
    storage_support::TempFolder folder;
    const std::string path = folder.file("shop.zafdb");
    jint first = startSession({.server = path.c_str()});
};

TEST_F(DatabaseFile, ALoginMakesTheFileAndWhatACommitWroteIsThereForTheNextLogin) {
    EXPECT_TRUE(std::filesystem::exists(path));
    EXPECT_EQ(shown(first, "Globals at: #order put: {'tea'. 3. #cups}. System commit"), "true");
    ASSERT_EQ(logout(first), 0);
    // Nothing of it stayed in memory: the database there has none of it.
    const jint local = loginTo("local");
    EXPECT_EQ(shown(local, "Globals includesKey: #order"), "false");
    const jint again = loginTo(path.c_str());
    EXPECT_EQ(shown(again, "(Globals at: #order) printString"), "('tea' 3 #cups)");
    EXPECT_EQ(shown(again, "((Globals at: #order) at: 3) == #cups"), "true");
    EXPECT_EQ(shown(again, "Globals keys printString"), "(#order)");
}

// What the file holds, read as another process would: the named roots refer to the committed
// array by reference, and the symbol of its key is the file's, by name.
TEST_F(DatabaseFile, AnotherHandleOnTheFileReadsWhatWasCommittedByReference) {
    const Outcome order = run(first, "Globals at: #order put: {7. 8}");
    const Outcome key = run(first, "#order");
    const Outcome globals = run(first, "Globals");
    EXPECT_EQ(shown(first, "System commit"), "true");
    // The named roots are the first object after the fixed ones, where the file's objects begin.
    storage_support::FileHandle file;
    ASSERT_EQ(storage_support::shown(zafdb::storage::openFile(
                  path, zafdb::storage::OpenOptions{static_cast<uint32_t>(globals.oop >> 2), 5000}, file)),
              "ok");
    std::optional<zafdb::storage::StoredObject> stored;
    ASSERT_EQ(storage_support::shown(zafdb::storage::readObject(*file, static_cast<OopType>(globals.oop), stored)),
              "ok");
    ASSERT_TRUE(stored);
    EXPECT_EQ(stored->image.indexed,
              (std::vector<OopType>{static_cast<OopType>(key.oop), static_cast<OopType>(order.oop)}));
    ASSERT_EQ(storage_support::shown(zafdb::storage::readObject(*file, static_cast<OopType>(order.oop), stored)), "ok");
    ASSERT_TRUE(stored);
    EXPECT_EQ(stored->image.indexed, (std::vector<OopType>{7 * 4 + 3, 8 * 4 + 3}));
    OopType symbol = 0;
    ASSERT_EQ(storage_support::shown(zafdb::storage::findSymbol(*file, "order", symbol)), "ok");
    EXPECT_EQ(symbol, static_cast<OopType>(key.oop));
}

TEST_F(DatabaseFile, ReferencesAreUniqueAcrossTheHandlesOfOneFile) {
    const jint second = loginTo(path.c_str());
    const OopType globals = static_cast<OopType>(run(first, "Globals").oop);
    std::set<OopType> made;
    for (int i = 0; i < 3; ++i)
        for (jint session : {first, second}) made.insert(static_cast<OopType>(run(session, "Array new: 1").oop));
    EXPECT_EQ(made.size(), 6u);
    EXPECT_EQ(made.count(globals), 0u);
    // A handle of the file's own, as another process has, is given none of them.
    storage_support::FileHandle file;
    ASSERT_EQ(storage_support::shown(zafdb::storage::openFile(path, {globals >> 2, 5000}, file)), "ok");
    uint32_t block = 0;
    ASSERT_EQ(storage_support::shown(zafdb::storage::reserveSlots(*file, 1024, block)), "ok");
    for (OopType oop : made) EXPECT_TRUE((oop >> 2) < block || (oop >> 2) >= block + 1024) << oop;
}

// A view that uses up its block of references reserves the next one, handing out nothing past
// the block it holds: the references of two views and a block reserved after them are apart.
TEST_F(DatabaseFile, AViewHandsOutNothingPastItsBlock) {
    const jint second = loginTo(path.c_str());
    const OopType globals = static_cast<OopType>(run(first, "Globals").oop);
    std::vector<OopType> made;
    made.push_back(static_cast<OopType>(run(second, "Array new: 1").oop));
    for (int i = 0; i < 1100; ++i) made.push_back(static_cast<OopType>(run(first, "Array new: 1").oop));
    made.push_back(static_cast<OopType>(run(second, "Array new: 1").oop));
    EXPECT_EQ(std::set<OopType>(made.begin(), made.end()).size(), made.size());
    storage_support::FileHandle file;
    ASSERT_EQ(storage_support::shown(zafdb::storage::openFile(path, {globals >> 2, 5000}, file)), "ok");
    uint32_t block = 0;
    ASSERT_EQ(storage_support::shown(zafdb::storage::reserveSlots(*file, 1024, block)), "ok");
    for (OopType oop : made) ASSERT_TRUE((oop >> 2) < block || (oop >> 2) >= block + 1024) << oop;
}

TEST_F(DatabaseFile, ACommitWhileAnotherHoldsTheLockFailsClearlyAndTheSessionGoesOn) {
    EXPECT_EQ(shown(first, "Globals at: #n put: {1}. System commit"), "true");
    zafStandInSettings()->fileBusyTimeoutMs = 200;
    const jint quick = loginTo(path.c_str());
    sqlite3* holder = nullptr;
    ASSERT_EQ(sqlite3_open(path.c_str(), &holder), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(holder, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr), SQLITE_OK);
    EXPECT_EQ(shown(quick, "n at: 1 put: 2. System commit"),
              "error 4063: database file is busy: " + path +
                  ": another process held it for more than 200 ms; nothing was written and the changes are kept: "
                  "commit again, or abort to drop them");
    sqlite3_exec(holder, "ROLLBACK", nullptr, nullptr, nullptr);
    sqlite3_close(holder);
    EXPECT_EQ(shown(quick, "System abort. n at: 1"), "1");
    EXPECT_EQ(shown(quick, "n at: 1 put: 3. System commit"), "true");
    EXPECT_EQ(shown(first, "System abort. n at: 1"), "3");
}

// An execution that needs a block of references while another process holds the file's lock
// waits for it at its polls: held for the busy timeout, it fails clearly; freed meanwhile, its
// objects get references of the file and commit.
TEST_F(DatabaseFile, AnObjectMadeWhileAnotherHoldsTheLockWaitsAtThePollsForAReferenceOfTheFile) {
    zafStandInSettings()->fileBusyTimeoutMs = 200;
    const jint quick = loginTo(path.c_str());
    sqlite3* holder = nullptr;
    ASSERT_EQ(sqlite3_open(path.c_str(), &holder), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(holder, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr), SQLITE_OK);
    EXPECT_EQ(shown(quick, "kept := Array new: 2"),
              "error 4063: database file is busy: " + path +
                  ": another process held it for more than 200 ms; nothing was written and the changes are kept: "
                  "commit again, or abort to drop them");
    zafStandInSettings()->fileBusyTimeoutMs = 60000;
    jni()->PushLocalFrame(8);
    jobject exc = newException();
    jobject result = newReport();
    ASSERT_EQ(session_support::executeStr(quick, jstr("kept := {Array new: 1. 'made' , 'here'}. #kept"), exc), 0);
    for (int poll = 0; poll < 3; ++poll) EXPECT_EQ(session_support::nbEnd(quick, result, exc), 1);
    sqlite3_exec(holder, "ROLLBACK", nullptr, nullptr, nullptr);
    sqlite3_close(holder);
    EXPECT_EQ(session_support::nbEnd(quick, result, exc), 0);
    jni()->PopLocalFrame(nullptr);
    EXPECT_EQ(shown(quick, "Globals at: #kept put: kept. System commit"), "true");
    EXPECT_EQ(shown(first, "System abort. ((Globals at: #kept) at: 2) , ' and read'"), "madehere and read");
}

TEST_F(DatabaseFile, AFileRemovedWhileOpenIsAClearErrorAtTheNextCommit) {
    EXPECT_EQ(shown(first, "Globals at: #n put: {1}. System commit"), "true");
    ASSERT_EQ(std::remove(path.c_str()), 0);
    const std::string gone = "error 4067: database file was removed or replaced while open: " + path;
    EXPECT_EQ(shown(first, "n at: 1 put: 2. System commit"), gone + "; abort to go on");
    // The abort drops the change, and the view reads on what it had.
    EXPECT_EQ(shown(first, "System abort. n at: 1"), "1");
    EXPECT_EQ(shown(first, "Globals at: #m put: {Array new: 1. #late}. System commit"), gone + "; abort to go on");
    EXPECT_EQ(shown(first, "(Globals at: #m) printString"), "((nil) #late)");
    EXPECT_FALSE(std::filesystem::exists(path));
    EXPECT_EQ(logout(first), 0);
}

// Another database file put in its place: nothing of the session's goes into it.
TEST_F(DatabaseFile, AFileReplacedWhileOpenIsAClearErrorAndTheNewFileIsLeftAlone) {
    EXPECT_EQ(shown(first, "Globals at: #n put: {1}. System commit"), "true");
    const std::string other = folder.file("other.zafdb");
    const jint elsewhere = loginTo(other.c_str());
    EXPECT_EQ(shown(elsewhere, "Globals at: #m put: {5}. System commit"), "true");
    EXPECT_EQ(logout(elsewhere), 0);
    ASSERT_EQ(std::rename(other.c_str(), path.c_str()), 0);
    EXPECT_EQ(shown(first, "n at: 1 put: 2. System commit"),
              "error 4067: database file was removed or replaced while open: " + path + "; abort to go on");
    const jint after = loginTo(path.c_str());
    EXPECT_EQ(shown(after, "{Globals includesKey: #n. (Globals at: #m) at: 1} printString"), "(false 5)");
}

// Where the file may only be read: a tmpfs made read-only for root, permissions otherwise.
TEST(DatabaseFileReadOnly, ReadsWorkAndACommitFailsClearly) {
    std::unique_ptr<storage_support::SmallDisk> disk;
    storage_support::TempFolder folder;
    std::string path = folder.file("shop.zafdb");
    if (geteuid() == 0) {
        disk = std::make_unique<storage_support::SmallDisk>("1m");
        if (!disk->mounted()) GTEST_SKIP() << disk->reason();
        path = disk->file("shop.zafdb");
    }
    const jint writer = startSession({.server = path.c_str()});
    EXPECT_EQ(shown(writer, "Globals at: #n put: {1}. System commit"), "true");
    EXPECT_EQ(logout(writer), 0);
    if (disk) {
        ASSERT_TRUE(disk->makeReadOnly()) << std::strerror(errno);
    } else {
        ASSERT_EQ(chmod(path.c_str(), 0444), 0);
        ASSERT_EQ(chmod(folder.path().c_str(), 0555), 0);
    }
    const std::string before = storage_support::fileBytes(path);
    const jint reader = loginTo(path.c_str());
    EXPECT_EQ(shown(reader, "(Globals at: #n) printString"), "(1)");
    // It computes as any view does, making objects and symbols of its own.
    EXPECT_EQ(shown(reader, "{Array new: 2. #neverSeen} printString"), "((nil nil) #neverSeen)");
    EXPECT_EQ(shown(reader, "n at: 1 put: 2. System commit"),
              "error 4065: database file cannot be written: " + path +
                  ": attempt to write a readonly database; abort to go on");
    EXPECT_EQ(shown(reader, "n at: 1 put: (Array new: 1). System commit"),
              "error 4065: database file cannot be written: " + path +
                  ": attempt to write a readonly database; abort to go on");
    EXPECT_EQ(shown(reader, "System abort. n at: 1"), "1");
    EXPECT_EQ(logout(reader), 0);
    EXPECT_EQ(storage_support::fileBytes(path), before);
    if (!disk) chmod(folder.path().c_str(), 0755);
}

TEST(DatabaseFileDiskFull, TheCommitFailsTheSessionAbortsAndGoesOnAndNothingCommittedIsLost) {
    storage_support::SmallDisk disk("320k");
    if (!disk.mounted()) GTEST_SKIP() << disk.reason();
    const std::string path = disk.file("full.zafdb");
    storage_support::writeFile(disk.file("filler"), std::string(96 * 1024, 'x'));
    const jint session = startSession({.server = path.c_str()});
    int committed = 0;
    Outcome failed;
    for (; committed < 200; ++committed) {
        failed = run(session, "Globals at: #b" + std::to_string(committed) + " put: (Array new: 1500). System commit");
        if (failed.shown != "true") break;
    }
    ASSERT_GT(committed, 0);
    ASSERT_LT(committed, 200) << "the disk never filled";
    // The disk fills at the commit, or first at the symbol the statement makes (a write of its
    // own), whose object the commit then refuses.
    const std::string refused = "error 4065: database file cannot be written: " + path + ": ";
    EXPECT_TRUE(failed.shown == refused + "database or disk is full; abort to go on" ||
                (failed.shown.starts_with(refused) &&
                 failed.shown.ends_with(" was made while the file could hand out no references; abort to go on")))
        << failed.shown;
    EXPECT_EQ(shown(session, "System abort. Globals size"), std::to_string(committed));
    ASSERT_EQ(std::remove(disk.file("filler").c_str()), 0);
    EXPECT_EQ(shown(session, "Globals at: #last put: (Array new: 1500). System commit"), "true");
    const jint again = loginTo(path.c_str());
    EXPECT_EQ(shown(again, "Globals size"), std::to_string(committed + 1));
    EXPECT_EQ(shown(again, "((Globals at: #b0) size) + (Globals at: #last) size"), "3000");
}

// Files a login must refuse, each with its path named and left byte for byte as it was.
struct RefusedFile {
    const char* name;
    const char* file;  // in the test's folder
    void (*make)(const std::string& path);
    std::string answer;  // PATH stands for the file's path
};

void PrintTo(const RefusedFile& each, std::ostream* out) {
    *out << each.name;
}

void writeText(const std::string& path) {
    storage_support::writeFile(path, std::string(4096, 'x'));
}

void makeForeign(const std::string& path) {
    sqlite3* db = nullptr;
    sqlite3_open(path.c_str(), &db);
    sqlite3_exec(db, "CREATE TABLE t(x); INSERT INTO t VALUES (1);", nullptr, nullptr, nullptr);
    sqlite3_close(db);
}

// A file of this library that a later version wrote.
void makeNewer(const std::string& path) {
    const jint session = loginTo(path.c_str());
    EXPECT_GT(session, 0);
    EXPECT_EQ(logout(session), 0);
    sqlite3* db = nullptr;
    sqlite3_open(path.c_str(), &db);
    sqlite3_exec(db, "PRAGMA user_version = 4", nullptr, nullptr, nullptr);
    sqlite3_close(db);
}

class RefusedLogin : public ::testing::TestWithParam<RefusedFile> {};

TEST_P(RefusedLogin, NamesThePathAndLeavesTheFileAsItWas) {
    storage_support::TempFolder folder;
    const std::string path = folder.file(GetParam().file);
    startSession();
    GetParam().make(path);
    const std::string before = storage_support::fileBytes(path);
    std::string answer = GetParam().answer;
    answer.replace(answer.find("PATH"), 4, path);
    EXPECT_EQ(refusedLogin(path), answer);
    EXPECT_EQ(storage_support::fileBytes(path), before);
    EXPECT_EQ(std::filesystem::exists(path), !before.empty());
    // The library goes on: the next login to the database in memory works.
    EXPECT_GT(login(), 0);
}

INSTANTIATE_TEST_SUITE_P(
    Files, RefusedLogin,
    ::testing::Values(
        RefusedFile{"Text", "refused.zafdb", writeText,
                    "4061: not a database file of this library: PATH: file is not a database"},
        RefusedFile{"AnotherApplication", "refused.zafdb", makeForeign,
                    "4061: not a database file of this library: PATH: a SQLite database of another application"},
        RefusedFile{"NewerFormat", "refused.zafdb", makeNewer,
                    "4062: database file of a newer format: PATH: format 4, this library reads format 3 and older"},
        RefusedFile{"MissingFolder", "missing/shop.zafdb", [](const std::string&) {},
                    "4060: database file cannot be opened: PATH: unable to open database file"}),
    [](const ::testing::TestParamInfo<RefusedFile>& each) { return std::string(each.param.name); });

}  // namespace
