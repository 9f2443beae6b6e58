// The database kept in a file, through the natives: a login to a path makes it, what a session
// commits is there for the next login and for any other handle on the file, references are
// unique across handles, and a file that cannot serve (not ours, newer, read-only, locked,
// removed, a full disk) is a clear error with nothing committed lost.
#include <gtest/gtest.h>
#include <sqlite3.h>
#include <sys/stat.h>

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

jint logout(jint session) {
    jni()->PushLocalFrame(4);
    const jint code = callNative(Java_com_tesmar_tovizaf_ToviZafInterface__1logout, session, newException());
    jni()->PopLocalFrame(nullptr);
    return code;
}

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
    sqlite3_exec(db, "PRAGMA user_version = 2", nullptr, nullptr, nullptr);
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
                    "4062: database file of a newer format: PATH: format 2, this library reads format 1 and older"},
        RefusedFile{"MissingFolder", "missing/shop.zafdb", [](const std::string&) {},
                    "4060: database file cannot be opened: PATH: unable to open database file"}),
    [](const ::testing::TestParamInfo<RefusedFile>& each) { return std::string(each.param.name); });

}  // namespace
