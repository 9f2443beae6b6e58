// The database file under faults: files it must refuse and leave as they were, a file it may
// only read, the disk filling up during a commit, two processes committing to one counter, and
// a process killed during a stream of commits.
#include <signal.h>
#include <sqlite3.h>
#include <sys/stat.h>

#include <algorithm>
#include <random>

#include "storage_support.h"

using namespace storage_support;

namespace {

// A file of ours made with the given first slot, then changed through SQLite itself.
void makeOurs(const std::string& path, uint32_t firstSlot, const char* sql) {
    FileHandle file;
    ASSERT_EQ(shown(openFile(path, OpenOptions{firstSlot, 5000}, file)), "ok");
    // The library's handle is closed before SQLite opens the same file, so the change is made to a
    // file that nobody holds open.
    file.reset();
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(path.c_str(), &db), SQLITE_OK);
    // An empty statement is allowed and changes nothing, which suits a case that needs a different
    // first slot alone.
    EXPECT_EQ(sqlite3_exec(db, sql, nullptr, nullptr, nullptr), SQLITE_OK);
    sqlite3_close(db);
}

// A directory is listed in no fixed order, so the names are sorted to make two lists comparable.
std::vector<std::string> filesIn(const std::string& folder) {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) names.push_back(entry.path().filename());
    std::sort(names.begin(), names.end());
    return names;
}

struct RefusedFile {
    const char* name;
    std::function<void(const std::string& path)> make;
    std::string answer;  // PATH stands for the file's path
};

// GoogleTest calls this to show the parameter in its messages. The name is enough to tell the
// cases apart.
void PrintTo(const RefusedFile& each, std::ostream* out) {
    *out << each.name;
}

class StorageRefusedFile : public testing::TestWithParam<RefusedFile> {};

TEST_P(StorageRefusedFile, IsRefusedWithItsPathAndLeftAsItWas) {
    TempFolder folder;
    const std::string path = folder.file("refused.zafdb");
    GetParam().make(path);
    // Both the bytes and the list of names are taken after the file is made and before the library
    // sees it. The list catches a log, index or journal file left beside a file that was refused.
    const std::string before = fileBytes(path);
    const std::vector<std::string> files = filesIn(folder.path());
    FileHandle file;
    std::string answer = GetParam().answer;
    // Replaces the first PATH only, and the answer must contain one: without it find returns npos
    // and replace throws.
    answer.replace(answer.find("PATH"), 4, path);
    EXPECT_EQ(shown(openAt(path, file)), answer);
    EXPECT_FALSE(file);
    EXPECT_EQ(fileBytes(path), before);
    EXPECT_EQ(filesIn(folder.path()), files);
}

INSTANTIATE_TEST_SUITE_P(
    Storage, StorageRefusedFile,
    testing::Values(RefusedFile{"NotSqlite",
                                [](const std::string& path) {
                                    std::string text;
                                    // 300 lines of 31 characters make 9300 bytes. The file must
                                    // not be empty, because SQLite takes an empty file for a new
                                    // database.
                                    for (int i = 0; i < 300; ++i) text += "a line of text, not a database\n";
                                    writeFile(path, text);
                                },
                                "4061 not a database file of this library: PATH: file is not a database"},
                    RefusedFile{"AnotherApplication",
                                [](const std::string& path) {
                                    // Made through SQLite alone, so the file is a sound database
                                    // that carries no mark of this library.
                                    sqlite3* db = nullptr;
                                    sqlite3_open(path.c_str(), &db);
                                    sqlite3_exec(db, "CREATE TABLE t(x); INSERT INTO t VALUES (1);", nullptr, nullptr,
                                                 nullptr);
                                    sqlite3_close(db);
                                },
                                "4061 not a database file of this library: PATH: a SQLite database of another "
                                "application"},
                    RefusedFile{"NewerFormat",
                                [](const std::string& path) { makeOurs(path, kFirstSlot, "PRAGMA user_version = 4"); },
                                "4062 database file of a newer format: PATH: format 4, this library reads format 3 "
                                "and older"},
                    RefusedFile{"OtherFixedObjects",
                                [](const std::string& path) { makeOurs(path, kFirstSlot + 8, ""); },
                                "4061 not a database file of this library: PATH: its fixed objects end at slot 4104, "
                                "this library's at 4096: made by a later release"},
                    RefusedFile{"AFolder", [](const std::string& path) { std::filesystem::create_directory(path); },
                                "4060 database file cannot be opened: PATH: unable to open database file"}),
    [](const testing::TestParamInfo<RefusedFile>& each) { return std::string(each.param.name); });

// Where the file may only be read: a tmpfs made read-only for root, permissions otherwise.
TEST(StorageReadOnly, ReadsWorkAndACommitFailsClearly) {
    // Declared before the file handle, so that on an early return the handle is closed before the
    // disk is destroyed.
    std::unique_ptr<SmallDisk> disk;
    TempFolder folder;
    std::string path = folder.file("counter.zafdb");
    // Permission bits do not stop root from writing, so root needs a file system that is itself
    // read-only.
    if (geteuid() == 0) {
        disk = std::make_unique<SmallDisk>("1m");
        if (!disk->mounted()) GTEST_SKIP() << disk->reason();
        path = disk->file("counter.zafdb");
    }
    FileHandle file;
    ASSERT_EQ(shown(openAt(path, file)), "ok");
    uint32_t first = 0;
    ASSERT_EQ(shown(reserveSlots(*file, 1, first)), "ok");
    CommitResult result;
    // Version 0 stands for an object and a root that do not exist yet. This first commit gets
    // sequence 1, which the root shows when it is read back below.
    ASSERT_EQ(shown(commit(*file, {{{counterImage(ref(first), 1), 0}}, {{"Counter", ref(first), 0}}}, result)), "ok");
    // Closed before the change of mode: a file system cannot be made read-only while a file on it
    // is open for writing.
    file.reset();
    if (disk) {
        ASSERT_TRUE(disk->makeReadOnly()) << std::strerror(errno);
    } else {
        ASSERT_EQ(chmod(path.c_str(), 0444), 0);
        // The folder is closed to writing as well, since SQLite could otherwise create its
        // companion files next to the database.
        ASSERT_EQ(chmod(folder.path().c_str(), 0555), 0);
    }
    const std::string before = fileBytes(path);
    ASSERT_EQ(shown(openAt(path, file)), "ok");
    // The open itself succeeds without write access, and the handle then reports that it can only
    // read.
    EXPECT_TRUE(readOnly(*file));
    EXPECT_EQ(counterValue(path, ref(first)), 1);
    std::optional<StoredRoot> root;
    ASSERT_EQ(shown(readRoot(*file, "Counter", root)), "ok");
    EXPECT_EQ(root, (StoredRoot{"Counter", ref(first), 1}));
    const std::string readOnly =
        "4065 database file cannot be written: " + path + ": attempt to write a readonly database";
    // The expected version 1 is the right one, so the commit cannot fail for a conflict and the
    // answer must come from the failed write. Reserving slots writes to the file too and gives the
    // same answer.
    EXPECT_EQ(shown(commit(*file, {{{counterImage(ref(first), 2), 1}}, {}}, result)), readOnly);
    EXPECT_EQ(shown(reserveSlots(*file, 1, first)), readOnly);
    file.reset();
    EXPECT_EQ(fileBytes(path), before);
    // The folder has to be writable again before its contents can be deleted.
    if (!disk) chmod(folder.path().c_str(), 0755);
}

// A file of the format before checksums that may only be read: read as it is, unchecked, and
// left byte for byte; one that may be written is given its checksums when opened.
TEST(StorageOlderFormat, IsReadAsItIsWhereItMayOnlyBeReadAndGivenChecksumsWhereItMayBeWritten) {
    SmallDisk disk("1m");
    if (!disk.mounted()) GTEST_SKIP() << disk.reason();
    const std::string path = disk.file("older.zafdb");
    FileHandle file;
    uint32_t first = 0;
    // The helper's own assertions return from the helper only, so this wrapper is needed to stop
    // the test when one of them fails.
    ASSERT_NO_FATAL_FAILURE(openWithObject(path, file, 1, counterOfSeven, first));
    file.reset();
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(path.c_str(), &db), SQLITE_OK);
    // Turns a current file into one of format 1 by removing the checksum column and setting the
    // format number back.
    EXPECT_EQ(sqlite3_exec(db, "ALTER TABLE objects DROP COLUMN checksum; PRAGMA user_version = 1", nullptr, nullptr,
                           nullptr),
              SQLITE_OK);
    // Its log and index stay, as this library leaves them: a WAL file is read through them.
    int persist = 1;
    // SQLite normally deletes the log and its index when the last connection closes. This setting
    // keeps them, since they could not be created again once the disk is read-only.
    sqlite3_file_control(db, "main", SQLITE_FCNTL_PERSIST_WAL, &persist);
    sqlite3_close(db);
    const std::string older = fileBytes(path);
    ASSERT_TRUE(disk.makeReadOnly()) << std::strerror(errno);
    ASSERT_EQ(shown(openAt(path, file)), "ok");
    std::optional<StoredObject> read;
    EXPECT_EQ(shown(readObject(*file, ref(first), read)), "ok");
    file.reset();
    EXPECT_EQ(counterValue(path, ref(first)), 7);
    EXPECT_EQ(fileBytes(path), older);
    // Remounting without the read-only flag makes the disk writable again.
    ASSERT_EQ(mount(nullptr, disk.file("").c_str(), nullptr, MS_REMOUNT, nullptr), 0) << std::strerror(errno);
    // This read opens the file while it can be written, and that is when the checksums are added.
    // It must come before the UPDATE below: checksums made afterwards would cover the changed row
    // and match it.
    EXPECT_EQ(counterValue(path, ref(first)), 7);
    ASSERT_EQ(sqlite3_open(path.c_str(), &db), SQLITE_OK);
    // Changes a column of the object's row, not the format number of the file. The read that
    // follows can only notice it if the row was given a checksum.
    EXPECT_EQ(sqlite3_exec(db, "UPDATE objects SET format = 3", nullptr, nullptr, nullptr), SQLITE_OK);
    sqlite3_close(db);
    ASSERT_EQ(shown(openAt(path, file)), "ok");
    EXPECT_EQ(shown(readObject(*file, ref(first), read)), "4070 database file is damaged: " + path + ": object " +
                                                              std::to_string(ref(first)) +
                                                              ": its stored image does not match its checksum");
}

// One column of an object's row changed behind the library's back, as a failing disk or a
// careless program would, and the reference whose read must then find the damage (the row's
// own, unless the change moved it).
struct RowDamage {
    const char* name;
    const char* sql;
    // Adding 4 to a reference moves the row to the next slot, so that case reads one slot further
    // on. The other cases leave the row where it was.
    uint32_t readSlotOffset = 0;
};

void PrintTo(const RowDamage& each, std::ostream* out) {
    *out << each.name;
}

class StorageDamagedRow : public testing::TestWithParam<RowDamage> {};

// An object with every part: two named slots, two indexed, and eleven bytes (one word of eight
// and three more), committed twice so that its version is 2.
ObjectImage everyPart(uint32_t slot) {
    ObjectImage image;
    image.oop = ref(slot);
    image.cls = 1169;
    image.format = 1;
    // A small integer n is stored as the word 4n + 3: 11 is 47 or 2f, 12 is 33, 13 is 37 and 14 is
    // 3b in hex. The damage cases spell these words out, so a change of the values here needs a
    // change there.
    image.named = {intOop(11), intOop(12)};
    image.indexed = {intOop(13), intOop(14)};
    // One damage case changes the first byte, inside the word of eight, and another the last,
    // among the three left over, so a checksum that skipped the tail would be caught.
    image.bytes = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11};
    return image;
}

// The last case moves the two named words to the front of the indexed part. The sixteen bytes read
// in sequence stay the same, so it is found only if the checksum also covers where one part ends
// and the next begins.
TEST_P(StorageDamagedRow, IsFoundByItsChecksumAndNamed) {
    TempFolder folder;
    const std::string path = folder.file("damaged.zafdb");
    FileHandle file;
    uint32_t first = 0;
    ASSERT_NO_FATAL_FAILURE(openWithObject(path, file, 2, everyPart, first));
    CommitResult result;
    // The second commit expects version 1 and makes it 2. Setting the version back to 1 is then a
    // real change, to a value that the row once had.
    ASSERT_EQ(shown(commit(*file, {{{everyPart(first), 1}}, {}}, result)), "ok");
    std::optional<StoredObject> read;
    // Reading the sound object first shows that the error reported later comes from the damage and
    // not from the way the object was stored.
    ASSERT_EQ(shown(readObject(*file, ref(first), read)), "ok");
    ASSERT_TRUE(read);
    EXPECT_EQ(read->image, everyPart(first));
    EXPECT_EQ(read->version, 2u);
    file.reset();

    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(path.c_str(), &db), SQLITE_OK);
    EXPECT_EQ(sqlite3_exec(db, GetParam().sql, nullptr, nullptr, nullptr), SQLITE_OK) << sqlite3_errmsg(db);
    // The statements have no WHERE clause, so this also checks that the file holds a single object
    // and that the damage really reached it.
    EXPECT_EQ(sqlite3_changes(db), 1);
    sqlite3_close(db);
    const OopType damaged = ref(first + GetParam().readSlotOffset);
    ASSERT_EQ(shown(openAt(path, file)), "ok");
    EXPECT_EQ(shown(readObject(*file, damaged, read)), "4070 database file is damaged: " + path + ": object " +
                                                           std::to_string(damaged) +
                                                           ": its stored image does not match its checksum");
    // read still held the sound object from before, so a failed read has to empty it and not leave
    // an old image to be used by mistake.
    EXPECT_FALSE(read);
}

// The named slots are 11 and 12 and the indexed ones 13 and 14, each a little-endian word of 4
// bytes.
INSTANTIATE_TEST_SUITE_P(
    EachColumn, StorageDamagedRow,
    testing::Values(RowDamage{"its reference", "UPDATE objects SET ref = ref + 4", 1},
                    RowDamage{"its version", "UPDATE objects SET version = 1"},
                    RowDamage{"its class", "UPDATE objects SET class = class + 1"},
                    RowDamage{"its format", "UPDATE objects SET format = 2"},
                    RowDamage{"a named slot", "UPDATE objects SET named = X'2f00000037000000'"},
                    RowDamage{"an indexed slot", "UPDATE objects SET indexed = X'370000003f000000'"},
                    RowDamage{"its first bytes", "UPDATE objects SET bytes = X'0002030405060708090a0b'"},
                    RowDamage{"its last byte", "UPDATE objects SET bytes = X'0102030405060708090a00'"},
                    RowDamage{"the named slots moved to the indexed part",
                              "UPDATE objects SET named = X'', indexed = X'2f00000033000000370000003b000000'"}));

// An object of size bytes, for filling the disk.
ObjectImage bulky(uint32_t slot, size_t size) {
    ObjectImage image;
    image.oop = ref(slot);
    image.cls = 1169;
    image.format = 1;
    // Fills the object with the low 8 bits of its slot. Any 256 slots in a row get different
    // bytes, so the 200 used below cannot be mistaken for one another.
    image.bytes.assign(size, static_cast<uint8_t>(slot));
    return image;
}

TEST(StorageDiskFull, TheCommitFailsAndTheFileStaysReadableAndUsable) {
    SmallDisk disk("320k");
    if (!disk.mounted()) GTEST_SKIP() << disk.reason();
    const std::string path = disk.file("full.zafdb");
    // Takes 96 of the 320 KiB at the start. Deleting this file later is how the test gives the
    // disk room again.
    writeFile(disk.file("filler"), std::string(96 * 1024, 'x'));
    FileHandle file;
    ASSERT_EQ(shown(openAt(path, file)), "ok");
    uint32_t first = 0;
    // All slots are reserved while there is room, so that the write that runs out of space is a
    // commit and not a reservation.
    ASSERT_EQ(shown(reserveSlots(*file, 200, first)), "ok");
    uint32_t committed = 0;
    Status failure;
    CommitResult result;
    // 200 objects of 6000 bytes are 1200000 bytes, far more than the disk holds, so the loop is
    // expected to end at the break. After it, committed is both the number of commits that
    // succeeded and the offset of the object that failed.
    while (committed < 200) {
        failure = commit(*file, {{{bulky(first + committed, 6000), 0}}, {}}, result);
        if (!failure.ok()) break;
        ++committed;
    }
    ASSERT_GT(committed, 0u);
    ASSERT_LT(committed, 200u) << "the disk never filled";
    EXPECT_EQ(shown(failure), "4065 database file cannot be written: " + path + ": database or disk is full");
    // The handle goes on: what was committed reads back, and with room again a commit succeeds.
    Changes changes;
    ASSERT_EQ(shown(changesSince(*file, 0, changes)), "ok");
    // Each successful commit raises the sequence by one, so equality shows that the failed commit
    // did not use up a number.
    EXPECT_EQ(changes.sequence, committed);
    ASSERT_EQ(std::remove(disk.file("filler").c_str()), 0);
    // The object that failed is committed again, still as a new one with version 0. That is
    // accepted only if the failed attempt left nothing of it behind.
    ASSERT_EQ(shown(commit(*file, {{{bulky(first + committed, 6000), 0}}, {}}, result)), "ok");
    file.reset();
    ASSERT_EQ(shown(openAt(path, file)), "ok");
    // The bound is inclusive because the object at offset committed was stored by the retry.
    // Reopening first shows that the contents come from the file and not from the old handle.
    for (uint32_t i = 0; i <= committed; ++i) {
        std::optional<StoredObject> object;
        ASSERT_EQ(shown(readObject(*file, ref(first + i), object)), "ok");
        ASSERT_TRUE(object) << i;
        EXPECT_EQ(object->image, bulky(first + i, 6000));
    }
}

// Increments the counter count times, retrying each on a conflict, and on a lock the other
// process held past the busy timeout (its commit descheduled on a loaded machine); 0 when all
// succeeded.
int incrementing(const std::string& path, OopType counter, int count) {
    FileHandle file;
    // The return values become the child's exit status, so 10 for a failed open and 11 for a
    // failed increment tell the parent's check which step went wrong.
    if (!openAt(path, file).ok()) return 10;
    // done advances only on success, so a conflict or a busy file repeats the same increment. The
    // loop sets no limit on the retries.
    for (int done = 0; done < count;) {
        const Status status = incrementOnce(*file, counter);
        if (status.ok()) {
            ++done;
        } else if (status.code != zafdb::ErrorCode::kFileConflict && status.code != zafdb::ErrorCode::kFileBusy) {
            std::fprintf(stderr, "increment: %s\n", shown(status).c_str());
            return 11;
        }
    }
    return 0;
}

TEST(StorageProcesses, TwoProcessesIncrementingOneCounterWithRetryReachTheTotal) {
    TempFolder folder;
    const std::string path = folder.file("counter.zafdb");
    OopType counter = 0;
    {
        // The handle lives in this block so that it is closed before the processes are forked: an
        // SQLite connection must not be carried over into a child.
        FileHandle file;
        ASSERT_EQ(shown(openAt(path, file)), "ok");
        uint32_t first = 0;
        ASSERT_EQ(shown(reserveSlots(*file, 1, first)), "ok");
        counter = ref(first);
        CommitResult result;
        ASSERT_EQ(shown(commit(*file, {{{counterImage(counter, 0), 0}}, {}}, result)), "ok");
    }
    const pid_t one = forked([&] { return incrementing(path, counter, 1000); });
    const pid_t two = forked([&] { return incrementing(path, counter, 1000); });
    EXPECT_EQ(exitStatus(one), 0);
    EXPECT_EQ(exitStatus(two), 0);
    // A lost update would show as a total below 2000, even though both processes reported success.
    EXPECT_EQ(counterValue(path, counter), 2000);
}

// Processes that open a missing file at once (let go together): one makes it, every one uses it.
TEST(StorageProcesses, ProcessesMakingOneFileAtOnceShareIt) {
    TempFolder folder;
    const std::string path = folder.file("made.zafdb");
    int answers[2], gate[2];
    ASSERT_EQ(pipe(answers), 0);
    ASSERT_EQ(pipe(gate), 0);
    std::vector<pid_t> children;
    for (int i = 0; i < 8; ++i)
        children.push_back(forked([&] {
            close(answers[0]);
            // A read on the gate ends only when no process holds its write end. Each child
            // inherits a copy and has to close it, or the children would keep one another waiting.
            close(gate[1]);
            char go = 0;
            // Nothing is ever written to the gate, so 0, the end of the pipe, is the expected
            // answer and anything else is a failure.
            if (read(gate[0], &go, 1) != 0) return 9;  // the parent closing the gate lets all go
            FileHandle file;
            uint32_t first = 0;
            Status status = openAt(path, file);
            if (status.ok()) status = reserveSlots(*file, 10, first);
            if (!status.ok()) {
                std::fprintf(stderr, "%s\n", shown(status).c_str());
                return 10;
            }
            // A write this small goes into a pipe in one piece, so the answers of the eight
            // children cannot mix.
            return write(answers[1], &first, sizeof first) == sizeof first ? 0 : 11;
        }));
    // The parent gives up its own write end, or the loop that reads the answers would never see
    // the end of the pipe.
    close(answers[1]);
    close(gate[0]);
    // Closing the last write end opens the gate, so it must come after every child has been
    // forked.
    close(gate[1]);
    std::vector<uint32_t> firsts;
    uint32_t first = 0;
    while (read(answers[0], &first, sizeof first) == sizeof first) firsts.push_back(first);
    close(answers[0]);
    for (pid_t child : children) EXPECT_EQ(exitStatus(child), 0);
    std::sort(firsts.begin(), firsts.end());
    std::vector<uint32_t> expected;
    // Each child reserves ten slots, so with a first slot of 4096 the answers are 4096, 4106 and
    // so on up to 4166. The order in which the children got them is open, hence the sort. A file
    // made twice would give a number twice.
    for (uint32_t i = 0; i < 8; ++i) expected.push_back(kFirstSlot + 10 * i);
    EXPECT_EQ(firsts, expected);
    // And the file is in WAL, which lets readers and a writer share it.
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(path.c_str(), &db), SQLITE_OK);
    sqlite3_stmt* mode = nullptr;
    ASSERT_EQ(sqlite3_prepare_v2(db, "PRAGMA journal_mode", -1, &mode, nullptr), SQLITE_OK);
    ASSERT_EQ(sqlite3_step(mode), SQLITE_ROW);
    EXPECT_STREQ(reinterpret_cast<const char*>(sqlite3_column_text(mode, 0)), "wal");
    sqlite3_finalize(mode);
    sqlite3_close(db);
}

// The child's stream: commit n sets both counters to n and makes object n; the parent is told
// n after the commit answered success.
struct Stream {
    OopType a = 0, b = 0;
    // Commit n makes the object at firstNew + n. As n starts at 1, the slot at firstNew itself is
    // not used for one, and the test lets it be the slot of b.
    uint32_t firstNew = 0;
};

ObjectImage streamed(const Stream& stream, uint32_t n) {
    return counterImage(ref(stream.firstNew + n), static_cast<int32_t>(n));
}

int committing(const std::string& path, const Stream& stream, int tell) {
    FileHandle file;
    std::optional<StoredObject> a;
    if (!openAt(path, file).ok() || !readObject(*file, stream.a, a).ok() || !a) return 10;
    // One version serves both counters because every commit writes the two together.
    uint64_t version = a->version;
    // Goes on from the value in the file, so a child started after a kill continues the stream.
    // The bound keeps n within the slots that the test reserved.
    for (uint32_t n = static_cast<uint32_t>(intValue(a->image.named.at(0))) + 1; n < 100000; ++n) {
        CommitResult result;
        // The three changes stand in one request, so they must land together or not at all. That
        // is what the parent checks after the kill.
        const CommitRequest request{{{counterImage(stream.a, static_cast<int32_t>(n)), version},
                                     {counterImage(stream.b, static_cast<int32_t>(n)), version},
                                     {streamed(stream, n), kNeverCommitted}},
                                    {}};
        if (!commit(*file, request, result).ok()) return 11;
        // The commit's sequence is the new version of both counters, so the next commit can expect
        // it without reading them again.
        version = result.sequence;
        if (write(tell, &n, sizeof n) != sizeof n) return 12;
    }
    return 0;
}

TEST(StorageProcesses, EveryCommitThatAnsweredIsThereAfterAKillAndNoneIsHalf) {
    TempFolder folder;
    const std::string path = folder.file("stream.zafdb");
    Stream stream;
    {
        FileHandle file;
        ASSERT_EQ(shown(openAt(path, file)), "ok");
        uint32_t first = 0;
        // The last n is 99999, and its object lies 100000 slots after the first, so 100002 slots
        // cover the whole stream and both counters.
        ASSERT_EQ(shown(reserveSlots(*file, 100002, first)), "ok");
        stream = {ref(first), ref(first + 1), first + 1};
        CommitResult result;
        ASSERT_EQ(shown(commit(*file, {{{counterImage(stream.a, 0), 0}, {counterImage(stream.b, 0), 0}}, {}}, result)),
                  "ok");
    }
    // A fixed seed repeats the targets and the pauses from run to run, while the exact moment of
    // the kill still varies.
    std::mt19937 random(24);
    uint32_t acknowledged = 0;
    for (int round = 0; round < 8; ++round) {
        int pipeEnds[2];
        ASSERT_EQ(pipe(pipeEnds), 0);
        const pid_t child = forked([&] {
            close(pipeEnds[0]);
            return committing(path, stream, pipeEnds[1]);
        });
        // With the parent's copy closed, the child holds the only write end, and its death ends
        // the reads below.
        close(pipeEnds[1]);
        // Killed after a few commits, at a moment of the clock's choosing.
        const uint32_t target = acknowledged + 3 + random() % 20;
        uint32_t n = 0;
        while (acknowledged < target && read(pipeEnds[0], &n, sizeof n) == sizeof n) acknowledged = n;
        usleep(random() % 3000);
        // Answers written before the kill are still in the pipe, so it is read to its end
        // afterwards. Otherwise acknowledged would lag behind what the child had already reported.
        kill(child, SIGKILL);
        while (read(pipeEnds[0], &n, sizeof n) == sizeof n) acknowledged = n;
        close(pipeEnds[0]);
        // 128 + 9 = 137 shows that the child died by the signal and did not stop earlier with one
        // of its own codes.
        EXPECT_EQ(exitStatus(child), 128 + SIGKILL);

        FileHandle file;
        ASSERT_EQ(shown(openAt(path, file)), "ok");
        std::optional<StoredObject> a, b, last, next;
        ASSERT_EQ(shown(readObject(*file, stream.a, a)), "ok");
        ASSERT_EQ(shown(readObject(*file, stream.b, b)), "ok");
        const uint32_t value = static_cast<uint32_t>(intValue(a->image.named.at(0)));
        // b has to match the value read from a, since a difference would mean that half a commit
        // was kept.
        EXPECT_EQ(b->image, counterImage(stream.b, static_cast<int32_t>(value))) << "round " << round;
        // The commit under way when the kill came may have landed without its answer.
        EXPECT_GE(value, acknowledged) << "round " << round;
        // One more is allowed, not two, because the child reports a commit before it begins the
        // next: with 7 acknowledged, the file may hold 7 or 8.
        EXPECT_LE(value, acknowledged + 1) << "round " << round;
        // Starts at 1 in every round, so objects made before earlier kills are checked again after
        // the later ones.
        for (uint32_t i = 1; i <= value; ++i) {
            ASSERT_EQ(shown(readObject(*file, ref(stream.firstNew + i), last)), "ok");
            ASSERT_TRUE(last) << "object " << i << " of " << value;
            EXPECT_EQ(last->image, streamed(stream, i));
        }
        // The object after the last counted one must be missing. Its presence would mean that an
        // object was stored without the counters of its commit.
        ASSERT_EQ(shown(readObject(*file, ref(stream.firstNew + value + 1), next)), "ok");
        EXPECT_FALSE(next);
        // Taken from the file and not from the pipe, because the next child goes on from the
        // stored value and the next target must count from there.
        acknowledged = value;
    }
}

}  // namespace
