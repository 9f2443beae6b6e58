// Files made by earlier releases: one whose references begin where this library's fixed objects
// now lie, or that names fixed objects now elsewhere, is renumbered at its first open that may
// write it; every reference the file keeps follows, and a second process reads the same.
#include <sqlite3.h>
#include <sys/stat.h>

#include <algorithm>
#include <map>

#include "storage_support.h"

using namespace storage_support;

namespace {

// The release before: its fixed objects ended at 2096, where its files' references began.
constexpr uint32_t kEarlierEnd = 2096;
// This library's, in these tests: fixed objects end at 2111, files begin at kFirstSlot.
constexpr uint32_t kFixedEnd = 2111;
constexpr uint32_t kFixedBase = 2048;

// The earlier release's fixed objects from slot 2068 on lie 5 slots further here, as where
// classes were added among them.
uint32_t fixedHere(uint32_t slot) {
    return slot < 2068 ? slot : slot + 5;
}

FixedMap earlierMap(uint32_t fixedEnd) {
    FixedMap map;
    if (fixedEnd != kEarlierEnd) return map;
    map.base = kFixedBase;
    for (uint32_t slot = kFixedBase; slot < kEarlierEnd; ++slot) map.slots.push_back(fixedHere(slot));
    return map;
}

OpenOptions earlierRelease() {
    OpenOptions options{kEarlierEnd, 5000};
    options.fixedEnd = kEarlierEnd;
    return options;
}

OpenOptions thisLibrary() {
    OpenOptions options{kFirstSlot, 5000};
    options.fixedEnd = kFixedEnd;
    options.fixedMapOf = earlierMap;
    return options;
}

ObjectImage image(OopType oop, OopType cls, std::vector<OopType> named, std::vector<OopType> indexed,
                  std::string bytes = "") {
    ObjectImage made;
    made.oop = oop;
    made.cls = cls;
    made.format = bytes.empty() ? 0 : 2;
    made.named = std::move(named);
    made.indexed = std::move(indexed);
    made.bytes.assign(bytes.begin(), bytes.end());
    return made;
}

int64_t metaOf(const std::string& path, const char* key) {
    sqlite3* db = nullptr;
    sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READONLY, nullptr);
    sqlite3_stmt* statement = nullptr;
    int64_t value = -1;
    sqlite3_prepare_v2(db, "SELECT value FROM meta WHERE key = ?1", -1, &statement, nullptr);
    sqlite3_bind_text(statement, 1, key, -1, SQLITE_STATIC);
    if (sqlite3_step(statement) == SQLITE_ROW) value = sqlite3_column_int64(statement, 0);
    sqlite3_finalize(statement);
    sqlite3_close(db);
    return value;
}

void runSql(const std::string& path, const char* sql) {
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(path.c_str(), &db), SQLITE_OK);
    EXPECT_EQ(sqlite3_exec(db, sql, nullptr, nullptr, nullptr), SQLITE_OK) << sqlite3_errmsg(db);
    sqlite3_close(db);
}

// A file of the earlier release: the named roots at its first slot, objects just after it (in
// what are now this library's fixed objects), one at slot 4096 and one past it, a symbol, a
// root, references among them and to fixed objects, and an object committed twice.
struct EarlierFile {
    std::vector<ObjectImage> images;  // as the earlier release wrote them, the last commit's
    int64_t nextSlot = 0;
};

EarlierFile makeEarlier(const std::string& path) {
    EarlierFile made;
    FileHandle file;
    EXPECT_EQ(shown(openFile(path, earlierRelease(), file)), "ok");
    uint32_t first = 0;
    EXPECT_EQ(shown(reserveSlots(*file, kFirstSlot + 8 - kEarlierEnd, first)), "ok");
    EXPECT_EQ(first, kEarlierEnd);
    OopType symbol = 0;
    const ObjectImage name = image(ref(2099), ref(2090), {}, {}, "order");
    EXPECT_EQ(shown(internSymbol(*file, "order", name, symbol)), "ok");
    const OopType roots = ref(2096), array = ref(2097), text = ref(2098), at4096 = ref(4096), past = ref(4100);
    made.images = {
        image(roots, ref(2080), {}, {symbol, array}),
        image(array, 1189, {}, {text, at4096, past, 10, intOop(-7)}),
        image(text, ref(2050), {}, {}, "hello"),
        image(at4096, ref(2095), {array, at4096, ref(2060), ref(2070)}, {}),
        image(past, 1189, {}, {roots, past, ref(2110), ref(5000)}),
    };
    CommitResult result;
    std::vector<ObjectWrite> writes;
    for (const ObjectImage& each : made.images) writes.push_back({each, kNeverCommitted});
    EXPECT_EQ(shown(commit(*file, {writes, {{"Counter", array, 0}}}, result)), "ok");
    made.images[1].indexed.push_back(symbol);
    EXPECT_EQ(shown(commit(*file, {{{made.images[1], result.sequence}}, {}}, result)), "ok");
    made.images.push_back(name);
    made.nextSlot = metaOf(path, "next_slot");
    return made;
}

// What this library reads for each reference the earlier file had, given its next slot: the
// named roots at the first slot, the file's objects up to it past the file's next slot, the
// fixed objects where this library has them.
OopType renumbered(OopType oop, int64_t nextSlot) {
    if ((oop & 3) != 1) return oop;
    const uint32_t slot = oop >> 2;
    const auto base = static_cast<uint32_t>(std::max<int64_t>(nextSlot, kFirstSlot + 1));
    if (slot >= kFixedBase && slot < kEarlierEnd) return ref(fixedHere(slot));
    if (slot == kEarlierEnd) return ref(kFirstSlot);
    if (slot > kEarlierEnd && slot <= kFirstSlot) return ref(base + (slot - kEarlierEnd));
    return oop;
}

ObjectImage renumbered(ObjectImage each, int64_t nextSlot) {
    each.oop = renumbered(each.oop, nextSlot);
    each.cls = renumbered(each.cls, nextSlot);
    for (OopType& oop : each.named) oop = renumbered(oop, nextSlot);
    for (OopType& oop : each.indexed) oop = renumbered(oop, nextSlot);
    return each;
}

// Everything the file answers, as one text: each object at its reference, the roots, the
// symbol, and what changed since the first commit.
std::string dump(FileState& file, const std::vector<ObjectImage>& expected) {
    std::ostringstream out;
    for (const ObjectImage& each : expected) {
        std::optional<StoredObject> stored;
        out << shown(readObject(file, each.oop, stored)) << " ";
        if (stored) PrintTo(stored->image, &out);
        out << "\n";
    }
    std::vector<StoredRoot> roots;
    out << shown(readRoots(file, roots));
    for (const StoredRoot& root : roots) PrintTo(root, &(out << " "));
    OopType symbol = 0;
    out << "\nsymbol " << shown(findSymbol(file, "order", symbol)) << " " << symbol << "\nchanged";
    Changes changes;
    out << " " << shown(changesSince(file, 0, changes));
    for (OopType oop : changes.objects) out << " " << oop;
    return out.str();
}

std::string expectedDump(const EarlierFile& made) {
    const int64_t next = made.nextSlot;
    std::string lines;
    for (const ObjectImage& each : made.images) {
        std::ostringstream line;
        PrintTo(renumbered(each, next), &line);
        lines += "ok " + line.str() + "\n";
    }
    std::vector<OopType> changed;
    for (const ObjectImage& each : made.images)
        if (each.oop != ref(2099)) changed.push_back(renumbered(each.oop, next));
    std::sort(changed.begin(), changed.end());
    lines += "ok root 'Counter' " + std::to_string(renumbered(ref(2097), next)) + " version 1\n";
    lines += "symbol ok " + std::to_string(renumbered(ref(2099), next)) + "\nchanged ok";
    for (OopType oop : changed) lines += " " + std::to_string(oop);
    return lines;
}

std::vector<ObjectImage> renumberedImages(const EarlierFile& made) {
    std::vector<ObjectImage> images;
    for (const ObjectImage& each : made.images) images.push_back(renumbered(each, made.nextSlot));
    return images;
}

TEST(StorageRenumber, AnEarlierFileReadsAsWrittenWithItsReferencesRenumbered) {
    TempFolder folder;
    const std::string path = folder.file("earlier.zafdb");
    const EarlierFile made = makeEarlier(path);
    ASSERT_GT(made.nextSlot, int64_t{kFirstSlot});
    FileHandle file;
    ASSERT_EQ(shown(openFile(path, thisLibrary(), file)), "ok");
    EXPECT_EQ(firstSlot(*file), kFirstSlot);
    EXPECT_EQ(dump(*file, renumberedImages(made)), expectedDump(made));
    // What was there before holds nothing now.
    std::optional<StoredObject> stored;
    for (uint32_t slot : {2097u, 2098u, 2099u})
        EXPECT_EQ(shown(readObject(*file, ref(slot), stored)) + (stored ? " found" : ""), "ok") << slot;
    const int64_t next = made.nextSlot;
    const int64_t renumberedNext = std::max<int64_t>(next, kFirstSlot + 1) + (kFirstSlot - kEarlierEnd) + 1;
    EXPECT_EQ(metaOf(path, "first_slot"), kFirstSlot);
    EXPECT_EQ(metaOf(path, "next_slot"), renumberedNext);
    EXPECT_EQ(metaOf(path, "fixed_end"), kFixedEnd);
}

TEST(StorageRenumber, ACommitAfterwardsWorksAndAnotherProcessReadsIt) {
    TempFolder folder;
    const std::string path = folder.file("earlier.zafdb");
    const EarlierFile made = makeEarlier(path);
    std::vector<ObjectImage> images = renumberedImages(made);
    {
        FileHandle file;
        ASSERT_EQ(shown(openFile(path, thisLibrary(), file)), "ok");
        uint32_t block = 0;
        ASSERT_EQ(shown(reserveSlots(*file, 1, block)), "ok");
        EXPECT_EQ(block, metaOf(path, "next_slot") - 1);
        std::optional<StoredObject> read;
        ASSERT_EQ(shown(readObject(*file, images[0].oop, read)), "ok");
        ASSERT_TRUE(read);
        images[0].indexed.push_back(ref(block));
        const ObjectImage added = image(ref(block), 1189, {}, {images[1].oop, images[3].oop});
        CommitResult result;
        ASSERT_EQ(shown(commit(*file, {{{images[0], read->version}, {added, kNeverCommitted}}, {}}, result)), "ok");
        images.push_back(added);
    }
    const std::string expected = [&] {
        std::string lines;
        for (const ObjectImage& each : images) {
            std::ostringstream line;
            PrintTo(each, &line);
            lines += "ok " + line.str() + "\n";
        }
        return lines;
    }();
    // Another process, of this library, opens the file as it now is: nothing to renumber.
    const pid_t child = forked([&] {
        FileHandle file;
        if (!openFile(path, thisLibrary(), file).ok()) return 2;
        const std::string read = dump(*file, images);
        return read.compare(0, expected.size(), expected) == 0 ? 0 : 1;
    });
    EXPECT_EQ(exitStatus(child), 0);
    EXPECT_EQ(metaOf(path, "first_slot"), kFirstSlot);
}

// Where the file may only be read: a tmpfs made read-only for root, permissions otherwise.
TEST(StorageRenumber, AnEarlierFileThatCanOnlyBeReadIsRefusedSayingWhatToDo) {
    std::unique_ptr<SmallDisk> disk;
    TempFolder folder;
    std::string path = folder.file("earlier.zafdb");
    if (geteuid() == 0) {
        disk = std::make_unique<SmallDisk>("4m");
        if (!disk->mounted()) GTEST_SKIP() << disk->reason();
        path = disk->file("earlier.zafdb");
    }
    makeEarlier(path);
    if (disk) {
        ASSERT_TRUE(disk->makeReadOnly()) << std::strerror(errno);
    } else {
        ASSERT_EQ(chmod(path.c_str(), 0444), 0);
        ASSERT_EQ(chmod(folder.path().c_str(), 0555), 0);
    }
    const std::string before = fileBytes(path);
    FileHandle file;
    EXPECT_EQ(shown(openFile(path, thisLibrary(), file)),
              "4065 database file cannot be written: " + path +
                  ": made by an earlier release, whose objects must be renumbered for this library's: open it "
                  "once with write access to upgrade it");
    EXPECT_FALSE(file);
    EXPECT_EQ(fileBytes(path), before);
    if (!disk) chmod(folder.path().c_str(), 0755);
}

// A file whose references begin past this library's fixed objects opens as it is, even where
// this library has more fixed objects than the one that made it.
TEST(StorageRenumber, AFileBeginningPastTheFixedObjectsOpensAsItIs) {
    TempFolder folder;
    const std::string path = folder.file("headroom.zafdb");
    OpenOptions maker{kFirstSlot, 5000};
    maker.fixedEnd = kFixedEnd;
    const ObjectImage counter = counterImage(ref(kFirstSlot + 1), 7);
    {
        FileHandle file;
        ASSERT_EQ(shown(openFile(path, maker, file)), "ok");
        uint32_t first = 0;
        ASSERT_EQ(shown(reserveSlots(*file, 2, first)), "ok");
        CommitResult result;
        ASSERT_EQ(shown(commit(*file, {{{counter, kNeverCommitted}}, {{"Counter", counter.oop, 0}}}, result)), "ok");
    }
    OpenOptions more = maker;
    more.fixedEnd = kFixedEnd + 40;
    more.fixedMapOf = [](uint32_t fixedEnd) {
        FixedMap same;
        same.base = kFixedBase;
        for (uint32_t slot = kFixedBase; slot < fixedEnd; ++slot) same.slots.push_back(slot);
        return same;
    };
    const int64_t next = metaOf(path, "next_slot");
    // No reference changes: a table of a later format, which this library would not know how to
    // renumber, is no matter.
    runSql(path, "CREATE TABLE notes(x)");
    FileHandle file;
    ASSERT_EQ(shown(openFile(path, more, file)), "ok");
    EXPECT_EQ(dump(*file, {counter}), "ok object " + std::to_string(counter.oop) +
                                          " class 1045 format 0 named 31 indexed bytes 0\nok root 'Counter' " +
                                          std::to_string(counter.oop) + " version 1\nsymbol ok 0\nchanged ok " +
                                          std::to_string(counter.oop));
    EXPECT_EQ(metaOf(path, "first_slot"), kFirstSlot);
    EXPECT_EQ(metaOf(path, "next_slot"), next);
    // It may name the added fixed objects from now on.
    EXPECT_EQ(metaOf(path, "fixed_end"), kFixedEnd + 40);
}

struct Refusal {
    const char* name;
    std::function<void(const std::string& path)> make;
    std::string answer;  // PATH stands for the file's path
};

void PrintTo(const Refusal& each, std::ostream* out) {
    *out << each.name;
}

class StorageRenumberRefused : public testing::TestWithParam<Refusal> {};

TEST_P(StorageRenumberRefused, LeavesTheFileAsItWas) {
    TempFolder folder;
    const std::string path = folder.file("refused.zafdb");
    GetParam().make(path);
    const std::string before = fileBytes(path);
    FileHandle file;
    std::string answer = GetParam().answer;
    answer.replace(answer.find("PATH"), 4, path);
    EXPECT_EQ(shown(openFile(path, thisLibrary(), file)), answer);
    EXPECT_FALSE(file);
    EXPECT_EQ(fileBytes(path), before);
}

INSTANTIATE_TEST_SUITE_P(
    Storage, StorageRenumberRefused,
    testing::Values(Refusal{"FixedObjectsNotKnown",
                            [](const std::string& path) {
                                OpenOptions options{2090, 5000};
                                FileHandle file;
                                ASSERT_EQ(shown(openFile(path, options, file)), "ok");
                            },
                            "4061 not a database file of this library: PATH: its fixed objects end at slot 2090, this "
                            "library's at 2111: made by a release whose fixed objects this library does not know"},
                    Refusal{"MadeByALaterRelease",
                            [](const std::string& path) {
                                OpenOptions options{kFirstSlot, 5000};
                                options.fixedEnd = kFixedEnd + 1;
                                FileHandle file;
                                ASSERT_EQ(shown(openFile(path, options, file)), "ok");
                            },
                            "4061 not a database file of this library: PATH: its fixed objects end at slot 2112, this "
                            "library's at 2111: made by a later release"},
                    Refusal{"ATableNotKnown",
                            [](const std::string& path) {
                                makeEarlier(path);
                                runSql(path, "CREATE TABLE notes(ref INTEGER)");
                            },
                            "4061 not a database file of this library: PATH: its table notes is none this library can "
                            "renumber"}),
    [](const testing::TestParamInfo<Refusal>& each) { return std::string(each.param.name); });

// The tables of a file this library makes are all ones the renumbering rewrites: a file of
// today's tables, its first slot set back to the fixed objects' end, renumbers.
TEST(StorageRenumber, EveryTableOfANewFileIsOneItRenumbers) {
    TempFolder folder;
    const std::string path = folder.file("new.zafdb");
    {
        FileHandle file;
        ASSERT_EQ(shown(openFile(path, thisLibrary(), file)), "ok");
    }
    runSql(path, "UPDATE meta SET value = 2111 WHERE key = 'first_slot'");
    FileHandle file;
    ASSERT_EQ(shown(openFile(path, thisLibrary(), file)), "ok");
    EXPECT_EQ(metaOf(path, "first_slot"), kFirstSlot);
}

// While a process of the earlier release reads the file, renumbering it would change what that
// process reads: the open is refused until it ends.
TEST(StorageRenumber, AnEarlierFileOpenInAnotherProcessIsNotRenumbered) {
    TempFolder folder;
    const std::string path = folder.file("earlier.zafdb");
    makeEarlier(path);
    int ready[2], done[2];
    ASSERT_EQ(pipe(ready), 0);
    ASSERT_EQ(pipe(done), 0);
    const pid_t child = forked([&] {
        FileHandle file;
        uint64_t sequence = 0;
        if (!openFile(path, earlierRelease(), file).ok() || !beginSnapshot(*file, sequence).ok()) return 2;
        char byte = 1;
        if (write(ready[1], &byte, 1) != 1) return 3;
        return read(done[0], &byte, 1) == 1 ? 0 : 4;
    });
    char byte = 0;
    ASSERT_EQ(read(ready[0], &byte, 1), 1);
    FileHandle file;
    EXPECT_EQ(shown(openFile(path, thisLibrary(), file)),
              "4063 database file is busy: " + path +
                  ": made by an earlier release and open in another process: it is upgraded at its first open "
                  "while no other process has it open");
    EXPECT_EQ(metaOf(path, "first_slot"), kEarlierEnd);
    ASSERT_EQ(write(done[1], &byte, 1), 1);
    EXPECT_EQ(exitStatus(child), 0);
    ASSERT_EQ(shown(openFile(path, thisLibrary(), file)), "ok");
    EXPECT_EQ(metaOf(path, "first_slot"), kFirstSlot);
    for (int fd : {ready[0], ready[1], done[0], done[1]}) close(fd);
}

}  // namespace
