// The database file within one process: what a commit writes is there after reopening, a
// conflicting commit writes nothing, references are reserved once, snapshots hold still, and
// every refusal names the file.
#include <sqlite3.h>

#include <chrono>
#include <set>

#include "storage_support.h"

using namespace storage_support;

namespace {

// Each test starts with a fresh temporary folder and one open handle, then drives the storage
// calls directly and compares what they answer, turned into text by shown, with "ok" or the exact
// message. The usual path is to reserve slots, build images at those references, commit them with
// the version each was last seen at, and read back objects, roots or changes. Tests about several
// users of a file open a second handle on the same path. Commit sequences start at 1 in each new
// file, so the numbers in the checks count a test's own commits.
class StorageFile : public testing::Test {
protected:
    // ASSERT leaves SetUp at the first failure and the test body then does not run, so tests may
    // dereference file without checking it.
    void SetUp() override {
        ASSERT_FALSE(folder.path().empty()) << "mkdtemp failed";
        ASSERT_EQ(shown(openAt(path, file)), "ok");
    }
    // Gives the first slot of a run of count consecutive ones, so callers address first, first + 1
    // and so on. A failed reservation is recorded but does not stop the test.
    uint32_t reserved(uint32_t count) {
        uint32_t first = 0;
        EXPECT_EQ(shown(reserveSlots(*file, count, first)), "ok");
        return first;
    }
    // An empty result means the file holds nothing at that reference, which is not an error: the
    // call itself must still answer "ok".
    std::optional<StoredObject> read(OopType oop) {
        std::optional<StoredObject> object;
        EXPECT_EQ(shown(readObject(*file, oop, object)), "ok");
        return object;
    }

    // The order of these three members matters. The path is built from the folder, and since
    // members are destroyed in reverse, the handle closes before the folder goes.
    TempFolder folder;
    std::string path = folder.file("objects.zafdb");
    FileHandle file;
};

// One of each kind of image: pointers with named and indexed parts, bytes, nothing at all.
std::vector<ObjectImage> imagesAt(uint32_t first) {
    // Refers to the next image, at first + 1, so a reference between two objects of one commit is
    // covered as well as a negative integer.
    ObjectImage pointers{ref(first), 1189, 0, {intOop(7), 10}, {ref(first + 1), intOop(-5), 38}, {}};
    // The zero in the middle and the 0xFF show that bytes are kept by length and unchanged, not
    // cut at a terminator or treated as text.
    ObjectImage bytes{ref(first + 1), 1169, 1, {}, {}, {'a', 0, 'b', 0xFF}};
    ObjectImage empty{ref(first + 2), 1045, 2, {}, {}, {}};
    return {pointers, bytes, empty};
}

TEST_F(StorageFile, WhatACommitWroteIsThereAfterReopening) {
    const uint32_t first = reserved(3);
    EXPECT_EQ(first, kFirstSlot);
    CommitRequest request;
    // kNeverCommitted as the expected version says the object is new. After the commit each one
    // carries the commit's sequence, 1, as its version.
    for (const ObjectImage& image : imagesAt(first)) request.objects.push_back({image, kNeverCommitted});
    request.roots = {{"Answer", ref(first), kNeverCommitted}, {"Text", ref(first + 1), kNeverCommitted}};
    CommitResult result;
    ASSERT_EQ(shown(commit(*file, request, result)), "ok");
    EXPECT_EQ(result.sequence, 1u);
    // Closing the only handle makes the checks below read from the file rather than from anything
    // the handle kept in memory.
    file.reset();

    ASSERT_EQ(shown(openAt(path, file)), "ok");
    for (const ObjectImage& image : imagesAt(first)) {
        const std::optional<StoredObject> object = read(image.oop);
        ASSERT_TRUE(object) << image.oop;
        EXPECT_EQ(object->image, image);
        EXPECT_EQ(object->version, 1u);
    }
    std::vector<StoredRoot> roots;
    ASSERT_EQ(shown(readRoots(*file, roots)), "ok");
    EXPECT_EQ(roots, (std::vector<StoredRoot>{{"Answer", ref(first), 1}, {"Text", ref(first + 1), 1}}));
    Changes changes;
    // Sequence 0 lies before the first commit, so this asks for everything committed. The lists
    // are compared in order: objects by ascending slot, roots by name.
    ASSERT_EQ(shown(changesSince(*file, 0, changes)), "ok");
    EXPECT_EQ(changes.sequence, 1u);
    EXPECT_EQ(changes.objects, (std::vector<OopType>{ref(first), ref(first + 1), ref(first + 2)}));
    EXPECT_EQ(changes.roots, (std::vector<std::string>{"Answer", "Text"}));
    // Slots are never handed out twice, even after reopening.
    EXPECT_EQ(reserved(1), first + 3);
}

TEST_F(StorageFile, FixedObjectsAndNeverCommittedReferencesAreNotInTheFile) {
    const uint32_t first = reserved(1);
    // The last three are a reference just below the first slot, one reserved but not committed,
    // and one beyond the reservation. All read as absent, without an error.
    for (OopType oop : {OopType{10}, OopType{1045}, ref(kFirstSlot - 1), ref(first), ref(first + 100)})
        EXPECT_FALSE(read(oop)) << oop;
}

TEST_F(StorageFile, AConflictingCommitWritesNothingAndNamesWhatConflicts) {
    const uint32_t first = reserved(4);
    CommitResult result;
    // A request is two lists: objects as image and expected version, then roots as name, reference
    // and expected version. This first commit puts both counters and the root at version 1.
    ASSERT_EQ(shown(commit(*file,
                           {{{counterImage(ref(first), 0), 0}, {counterImage(ref(first + 1), 0), 0}},
                            {{"Counter", ref(first), 0}}},
                           result)),
              "ok");
    FileHandle other;
    ASSERT_EQ(shown(openAt(path, other)), "ok");
    // This handle changes the first counter and the root; the other began from version 1 of both.
    ASSERT_EQ(shown(commit(*file, {{{counterImage(ref(first), 1), 1}}, {{"Counter", ref(first + 1), 1}}}, result)),
              "ok");
    // Two of these five entries are stale: the first counter and "Counter" expect 1 but stand at
    // 2. The second counter, the new object and "Other" would pass alone, so their absence
    // afterwards shows that a commit goes in whole or not at all.
    CommitRequest late{{{counterImage(ref(first), 5), 1},
                        {counterImage(ref(first + 1), 5), 1},
                        {counterImage(ref(first + 2), 5), kNeverCommitted}},
                       {{"Counter", ref(first + 2), 1}, {"Other", ref(first + 2), 0}}};
    EXPECT_EQ(shown(commit(*other, late, result)), "4064 commit conflicts with another commit: " + path +
                                                       ": 1 objects and 1 roots were changed by another "
                                                       "commit");
    EXPECT_EQ(result.conflicts, std::vector<OopType>{ref(first)});
    EXPECT_EQ(result.rootConflicts, std::vector<std::string>{"Counter"});
    // The same result held sequence 2 from the commit before, so a refused commit has to reset it
    // rather than leave it alone.
    EXPECT_EQ(result.sequence, kNeverCommitted);
    EXPECT_EQ(read(ref(first))->image, counterImage(ref(first), 1));
    EXPECT_EQ(read(ref(first + 1))->version, 1u);
    EXPECT_FALSE(read(ref(first + 2)));
    std::optional<StoredRoot> root;
    ASSERT_EQ(shown(readRoot(*file, "Other", root)), "ok");
    EXPECT_FALSE(root);
    Changes changes;
    ASSERT_EQ(shown(changesSince(*file, 0, changes)), "ok");
    // Still 2: the refused commit used up no sequence number.
    EXPECT_EQ(changes.sequence, 2u);
    // A new object whose reference the file already holds conflicts too.
    EXPECT_EQ(shown(commit(*other, {{{counterImage(ref(first + 1), 9), kNeverCommitted}}, {}}, result)).substr(0, 4),
              "4064");
    // Only the new conflict is listed. The one from the refusal before, on the first counter, has
    // been cleared from the reused result.
    EXPECT_EQ(result.conflicts, std::vector<OopType>{ref(first + 1)});
}

TEST_F(StorageFile, ARemovedRootStaysAChangeAndIsNotListed) {
    const uint32_t first = reserved(1);
    CommitResult result;
    ASSERT_EQ(shown(commit(*file, {{{counterImage(ref(first), 0), 0}}, {{"Gone", ref(first), 0}}}, result)), "ok");
    // Reference 0 removes a root, and expects a version like any other change. The removal is
    // commit 2 and becomes the root's own version.
    ASSERT_EQ(shown(commit(*file, {{}, {{"Gone", 0, 1}}}, result)), "ok");
    std::vector<StoredRoot> roots;
    ASSERT_EQ(shown(readRoots(*file, roots)), "ok");
    EXPECT_TRUE(roots.empty());
    std::optional<StoredRoot> root;
    ASSERT_EQ(shown(readRoot(*file, "Gone", root)), "ok");
    // Asked for by name, the removed root is still found, with reference 0 and version 2. That
    // record is what lets changesSince report the removal to someone who last looked at sequence
    // 1.
    EXPECT_EQ(root, (StoredRoot{"Gone", 0, 2}));
    Changes changes;
    ASSERT_EQ(shown(changesSince(*file, 1, changes)), "ok");
    EXPECT_EQ(changes.roots, std::vector<std::string>{"Gone"});
    EXPECT_TRUE(changes.objects.empty());
}

struct BadRequest {
    // Becomes part of the test's name, so it must be unique in the list and hold only characters
    // googletest accepts there, such as letters and digits.
    const char* name;
    // A function rather than a finished request, because the references depend on the slot the
    // test reserves when it runs.
    std::function<CommitRequest(uint32_t first)> request;
    std::string answer;  // after the path and ": "
};

// googletest finds this by argument lookup and prints the case's name on failure. Without it the
// struct would be shown as raw bytes.
void PrintTo(const BadRequest& each, std::ostream* out) {
    *out << each.name;
}

class StorageRequest : public StorageFile, public testing::WithParamInterface<BadRequest> {};

TEST_P(StorageRequest, IsRefusedAndWritesNothing) {
    // Two slots, first and first + 1, so that first + 2 is the nearest one not handed out.
    const uint32_t first = reserved(2);
    CommitResult result;
    const std::string answer = shown(commit(*file, GetParam().request(first), result));
    // The temporary path is unknown when the cases are listed, so they write PATH and it is filled
    // in here, in a copy. An answer without PATH would make find return npos and replace throw.
    EXPECT_EQ(answer, std::string(GetParam().answer).replace(GetParam().answer.find("PATH"), 4, path));
    // Where a request pairs a valid write to this reference with a bad entry, the valid part must
    // not get in either.
    EXPECT_FALSE(read(ref(first)));
    Changes changes;
    ASSERT_EQ(shown(changesSince(*file, 0, changes)), "ok");
    EXPECT_EQ(changes.sequence, 0u);
}

INSTANTIATE_TEST_SUITE_P(
    Storage, StorageRequest,
    testing::Values(
        BadRequest{"FixedObject",
                   [](uint32_t first) {
                       // Nothing has been committed, so version 1 could not match either, yet the
                       // answer is the refusal for fixed objects, not a conflict.
                       return CommitRequest{{{counterImage(ref(first), 1), 0}, {counterImage(1045, 1), 1}}, {}};
                   },
                   "4026 object cannot be changed: PATH: 1045 is a fixed object"},
        BadRequest{
            "NotReserved",
            [](uint32_t first) {
                return CommitRequest{{{counterImage(ref(first), 1), 0}, {counterImage(ref(first + 2), 1), 0}}, {}};
            },
            "4025 bad argument: PATH: " + std::to_string(ref(kFirstSlot + 2)) + " is no reference the file handed out"},
        BadRequest{
            "NotAReference",
            [](uint32_t) {
                // The number is that of a slot the test did reserve, but wrapped as an integer.
                // The check has to tell the kinds of oop apart, not just compare numbers.
                return CommitRequest{{{counterImage(intOop(kFirstSlot), 1), 0}}, {}};
            },
            "4025 bad argument: PATH: " + std::to_string(intOop(kFirstSlot)) + " is no reference the file handed out"},
        BadRequest{"WrittenTwice",
                   [](uint32_t first) {
                       return CommitRequest{{{counterImage(ref(first), 1), 0}, {counterImage(ref(first), 2), 0}}, {}};
                   },
                   "4025 bad argument: PATH: " + std::to_string(ref(kFirstSlot)) + " is written twice in one commit"},
        BadRequest{"RootSetTwice",
                   [](uint32_t first) {
                       // Both entries expect version 0, so neither is stale. The name appearing
                       // twice is enough for the refusal, and the valid object beside it is not
                       // written.
                       return CommitRequest{{{counterImage(ref(first), 1), 0}}, {{"A", 10, 0}, {"A", 6, 0}}};
                   },
                   "4025 bad argument: PATH: root 'A' is empty or set twice in one commit"},
        BadRequest{"EmptyRootName",
                   [](uint32_t first) {
                       return CommitRequest{{{counterImage(ref(first), 1), 0}}, {{"", 10, 0}}};
                   },
                   "4025 bad argument: PATH: root '' is empty or set twice in one commit"}),
    [](const testing::TestParamInfo<BadRequest>& each) { return std::string(each.param.name); });

TEST_F(StorageFile, ReservationsOfTwoHandlesNeverOverlap) {
    FileHandle other;
    ASSERT_EQ(shown(openAt(path, other)), "ok");
    std::set<uint32_t> slots;
    for (int round = 0; round < 5; ++round) {
        for (FileState* handle : {file.get(), other.get()}) {
            uint32_t first = 0;
            ASSERT_EQ(shown(reserveSlots(*handle, 100, first)), "ok");
            // insert reports false in second for a slot already in the set, so an overlap fails at
            // the exact slot.
            for (uint32_t slot = first; slot < first + 100; ++slot) EXPECT_TRUE(slots.insert(slot).second) << slot;
        }
    }
    // Five rounds of two handles taking 100 each make 1000 distinct slots. With the lowest at
    // kFirstSlot and the highest at kFirstSlot + 999, there are no gaps either.
    EXPECT_EQ(*slots.begin(), kFirstSlot);
    EXPECT_EQ(*slots.rbegin(), kFirstSlot + 999);
    uint32_t first = 0;
    EXPECT_EQ(shown(reserveSlots(*file, 0, first)), "4025 bad argument: " + path + ": no slots asked for");
}

TEST_F(StorageFile, SlotsEndWhereAReferenceCanNoLongerHoldThem) {
    constexpr uint32_t kSlotLimit = uint32_t{1} << 30;
    // Takes all but one of the slots below the limit. The run ends at kSlotLimit - 2, so the next
    // single reservation gets kSlotLimit - 1, the last there is.
    EXPECT_EQ(reserved(kSlotLimit - kFirstSlot - 1), kFirstSlot);
    EXPECT_EQ(reserved(1), kSlotLimit - 1);
    uint32_t first = 0;
    EXPECT_EQ(shown(reserveSlots(*file, 1, first)),
              "4068 no references left in the database file: " + path + ": 0 left, 1 asked for");
    // A refused reservation leaves the caller's variable as it was.
    EXPECT_EQ(first, 0u);
}

// The changes after a sequence older than the log keeps are still found, by a scan.
TEST_F(StorageFile, ChangesOlderThanTheLogAreStillFound) {
    const uint32_t first = reserved(2);
    CommitResult result;
    ASSERT_EQ(shown(commit(*file, {{{counterImage(ref(first), 0), 0}}, {}}, result)), "ok");
    ASSERT_EQ(shown(commit(*file, {{{counterImage(ref(first + 1), 0), 0}}, {}}, result)), "ok");
    // Far enough for the log to have let the first commits go.
    for (int32_t i = 1; i <= 5120; ++i)
        ASSERT_EQ(shown(commit(*file, {{{counterImage(ref(first + 1), i), result.sequence}}, {}}, result)), "ok");
    Changes changes;
    ASSERT_EQ(shown(changesSince(*file, 0, changes)), "ok");
    EXPECT_EQ(changes.sequence, 5122u);
    // The second object was written 5121 times but is listed once.
    EXPECT_EQ(changes.objects, (std::vector<OopType>{ref(first), ref(first + 1)}));
    // The given sequence itself is excluded: the first object changed in commit 1 and so is not a
    // change after 1.
    ASSERT_EQ(shown(changesSince(*file, 1, changes)), "ok");
    EXPECT_EQ(changes.objects, std::vector<OopType>{ref(first + 1)});
    ASSERT_EQ(shown(changesSince(*file, 5122, changes)), "ok");
    EXPECT_TRUE(changes.objects.empty());
}

TEST_F(StorageFile, ASnapshotSeesTheFileAsItWasUntilItEnds) {
    const uint32_t first = reserved(1);
    CommitResult result;
    ASSERT_EQ(shown(commit(*file, {{{counterImage(ref(first), 1), 0}}, {}}, result)), "ok");
    FileHandle other;
    ASSERT_EQ(shown(openAt(path, other)), "ok");
    uint64_t sequence = 0;
    ASSERT_EQ(shown(beginSnapshot(*other, sequence)), "ok");
    EXPECT_EQ(sequence, 1u);
    // An open snapshot on one handle does not keep another from committing.
    ASSERT_EQ(shown(commit(*file, {{{counterImage(ref(first), 2), 1}}, {}}, result)), "ok");
    std::optional<StoredObject> seen;
    ASSERT_EQ(shown(readObject(*other, ref(first), seen)), "ok");
    EXPECT_EQ(seen->image, counterImage(ref(first), 1));
    // Slots can still be reserved inside a snapshot.
    uint32_t slot = 0;
    ASSERT_EQ(shown(reserveSlots(*other, 1, slot)), "ok");
    EXPECT_EQ(slot, first + 1);
    Changes changes;
    // Changes are also seen from within the snapshot: commit 2 exists by now, but this handle
    // still answers sequence 1 and no objects until the snapshot ends.
    ASSERT_EQ(shown(changesSince(*other, sequence, changes)), "ok");
    EXPECT_EQ(changes.sequence, 1u);
    EXPECT_TRUE(changes.objects.empty());
    ASSERT_EQ(shown(endSnapshot(*other)), "ok");
    ASSERT_EQ(shown(changesSince(*other, sequence, changes)), "ok");
    EXPECT_EQ(changes.sequence, 2u);
    EXPECT_EQ(changes.objects, std::vector<OopType>{ref(first)});
    ASSERT_EQ(shown(readObject(*other, ref(first), seen)), "ok");
    EXPECT_EQ(seen->image, counterImage(ref(first), 2));
}

// A commit from inside a snapshot checks against the file as it is now; refused, it leaves the
// snapshot as it was, and once in the file the snapshot reads it.
TEST_F(StorageFile, ACommitInsideASnapshotChecksTheLatestVersionsAndMovesItOnlyWhenItIsIn) {
    const uint32_t first = reserved(1);
    CommitResult result;
    ASSERT_EQ(shown(commit(*file, {{{counterImage(ref(first), 1), 0}}, {}}, result)), "ok");
    FileHandle other;
    ASSERT_EQ(shown(openAt(path, other)), "ok");
    uint64_t sequence = 0;
    ASSERT_EQ(shown(beginSnapshot(*other, sequence)), "ok");
    ASSERT_EQ(shown(commit(*file, {{{counterImage(ref(first), 2), 1}}, {}}, result)), "ok");
    // The snapshot shows version 1 and the request expects 1, but the file is at 2. Checking
    // against the snapshot would have let this overwrite commit 2.
    EXPECT_EQ(shown(commit(*other, {{{counterImage(ref(first), 5), sequence}}, {}}, result)).substr(0, 4), "4064");
    EXPECT_EQ(result.conflicts, std::vector<OopType>{ref(first)});
    std::optional<StoredObject> seen;
    ASSERT_EQ(shown(readObject(*other, ref(first), seen)), "ok");
    EXPECT_EQ(seen->image, counterImage(ref(first), 1));
    // Beginning again without ending first moves the handle to the latest state, here sequence 2,
    // which is how it can retry after a conflict.
    ASSERT_EQ(shown(beginSnapshot(*other, sequence)), "ok");
    EXPECT_EQ(sequence, 2u);
    ASSERT_EQ(shown(readObject(*other, ref(first), seen)), "ok");
    EXPECT_EQ(seen->version, 2u);
    EXPECT_EQ(shown(commit(*other, {{{counterImage(ref(first), 5), seen->version}}, {}}, result)), "ok");
    EXPECT_EQ(result.sequence, 3u);
    // The snapshot reads the commit, not what another commits after it.
    ASSERT_EQ(shown(commit(*file, {{{counterImage(ref(first), 6), 3}}, {}}, result)), "ok");
    ASSERT_EQ(shown(readObject(*other, ref(first), seen)), "ok");
    EXPECT_EQ(seen->image, counterImage(ref(first), 5));
    Changes changes;
    // Commit 4 is already in the file, but the snapshot stands at the handle's own commit, 3.
    ASSERT_EQ(shown(changesSince(*other, 2, changes)), "ok");
    EXPECT_EQ(changes.sequence, 3u);
}

TEST_F(StorageFile, ALockHeldLongerThanTheBusyTimeoutIsAnErrorOfItsOwn) {
    FileHandle waiting;
    ASSERT_EQ(shown(openAt(path, waiting, 200)), "ok");
    sqlite3* holder = nullptr;
    ASSERT_EQ(sqlite3_open(path.c_str(), &holder), SQLITE_OK);
    // IMMEDIATE takes the write lock at once. A plain BEGIN would take none until a statement
    // needed it, and the reservation below would succeed.
    ASSERT_EQ(sqlite3_exec(holder, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr), SQLITE_OK);
    uint32_t first = 0;
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(shown(reserveSlots(*waiting, 1, first)),
              "4063 database file is busy: " + path + ": another process held it for more than 200 ms");
    // Shows that the call waited instead of failing at once. The bound is 10 ms under the timeout
    // to allow for timer rounding.
    EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(190));
    sqlite3_exec(holder, "ROLLBACK", nullptr, nullptr, nullptr);
    sqlite3_close(holder);
    // The same handle works again once the lock is released, so a busy answer does not spoil it.
    EXPECT_EQ(shown(reserveSlots(*waiting, 1, first)), "ok");
}

// The file moved away, or another put in its place, while open: nothing more is written into a
// file nobody will open at that path again, and what was committed stays in it.
TEST_F(StorageFile, AFileMovedOrReplacedWhileOpenIsRefused) {
    const uint32_t first = reserved(1);
    CommitResult result;
    ASSERT_EQ(shown(commit(*file, {{{counterImage(ref(first), 1), 0}}, {}}, result)), "ok");
    const std::string moved = folder.file("moved.zafdb");
    ASSERT_EQ(std::rename(path.c_str(), moved.c_str()), 0);
    const std::string gone = "4067 database file was removed or replaced while open: " + path;
    // Expects the object's true version, 1, so the only reason left to refuse it is the file's
    // place.
    const CommitRequest next{{{counterImage(ref(first), 2), 1}}, {}};
    Changes changes;
    uint32_t slot = 0;
    uint64_t sequence = 0;
    EXPECT_EQ(shown(commit(*file, next, result)), gone);
    EXPECT_EQ(shown(changesSince(*file, 0, changes)), gone);
    EXPECT_EQ(shown(reserveSlots(*file, 1, slot)), gone);
    EXPECT_EQ(shown(beginSnapshot(*file, sequence)), gone);
    // Another database made at the path is not the one open either.
    FileHandle replacement;
    // Opening creates a new database at the empty path. The path exists again from here on, so a
    // check for mere existence would let the old handle write.
    ASSERT_EQ(shown(openAt(path, replacement)), "ok");
    replacement.reset();
    EXPECT_EQ(shown(commit(*file, next, result)), gone);
    file.reset();
    // What was committed is in the moved file; the one at the path holds nothing of it.
    EXPECT_EQ(counterValue(moved, ref(first)), 1);
    FileHandle atPath;
    std::optional<StoredObject> object;
    ASSERT_EQ(shown(openAt(path, atPath)), "ok");
    EXPECT_EQ(shown(readObject(*atPath, ref(first), object)), "ok");
    EXPECT_FALSE(object);
}

TEST_F(StorageFile, AFileRemovedWhileOpenIsRefused) {
    const uint32_t first = reserved(1);
    // Removes only the name: the open handle keeps the file's contents reachable, which is why the
    // read at the end still answers "ok" while the commit is refused.
    ASSERT_EQ(std::remove(path.c_str()), 0);
    CommitResult result;
    EXPECT_EQ(shown(commit(*file, {{{counterImage(ref(first), 2), 0}}, {}}, result)),
              "4067 database file was removed or replaced while open: " + path);
    std::optional<StoredObject> object;
    EXPECT_EQ(shown(readObject(*file, ref(first), object)), "ok");
}

// A symbol as the client library makes it: its name's bytes.
ObjectImage symbolImage(uint32_t slot, const std::string& name) {
    return ObjectImage{ref(slot), 1169, 1, {}, {}, std::vector<uint8_t>(name.begin(), name.end())};
}

// Two handles interning one name at once, one inside a snapshot: the first reference stands,
// its object reads back as made and never counts as a commit's change.
TEST_F(StorageFile, ASymbolHasOneReferenceForEveryHandleOfTheFile) {
    FileHandle other;
    ASSERT_EQ(shown(openAt(path, other)), "ok");
    const uint32_t mine = reserved(2);
    uint32_t theirs = 0;
    ASSERT_EQ(shown(reserveSlots(*other, 1, theirs)), "ok");
    uint64_t sequence = 0;
    ASSERT_EQ(shown(beginSnapshot(*other, sequence)), "ok");
    OopType symbol = 0;
    // A name not yet known is no error: the call answers "ok" and sets the reference to 0.
    ASSERT_EQ(shown(findSymbol(*file, "order", symbol)), "ok");
    EXPECT_EQ(symbol, 0u);
    ASSERT_EQ(shown(internSymbol(*file, "order", symbolImage(mine, "order"), symbol)), "ok");
    EXPECT_EQ(symbol, ref(mine));
    // The other handle's snapshot began before: it finds the symbol all the same (symbols never
    // change), and making one finds the first.
    OopType seen = 1;
    ASSERT_EQ(shown(findSymbol(*other, "order", seen)), "ok");
    EXPECT_EQ(seen, ref(mine));
    // Offers an image at this handle's own slot, but the name is taken, so the existing reference
    // comes back and the image is dropped. The slot stays reserved with nothing in it, as the last
    // check shows.
    ASSERT_EQ(shown(internSymbol(*other, "order", symbolImage(theirs, "order"), seen)), "ok");
    EXPECT_EQ(seen, ref(mine));
    ASSERT_EQ(shown(endSnapshot(*other)), "ok");
    ASSERT_EQ(shown(findSymbol(*other, "order", seen)), "ok");
    EXPECT_EQ(seen, ref(mine));
    // Names are bytes: another spelling is another symbol.
    ASSERT_EQ(shown(internSymbol(*file, "Order", symbolImage(mine + 1, "Order"), symbol)), "ok");
    EXPECT_EQ(symbol, ref(mine + 1));
    const std::optional<StoredObject> object = read(ref(mine));
    ASSERT_TRUE(object);
    EXPECT_EQ(object->image, symbolImage(mine, "order"));
    // Interning is not a commit: the object has no version, the sequence stays 0 and changesSince
    // does not list it.
    EXPECT_EQ(object->version, kNeverCommitted);
    Changes changes;
    ASSERT_EQ(shown(changesSince(*file, 0, changes)), "ok");
    EXPECT_EQ(changes.sequence, 0u);
    EXPECT_EQ(changes.objects, (std::vector<OopType>{}));
    EXPECT_FALSE(read(ref(theirs)));
}

TEST_F(StorageFile, ASymbolIsMadeOnlyAtAReferenceTheFileHandedOutAndNotTaken) {
    const uint32_t first = reserved(1);
    OopType symbol = 0;
    // One slot was reserved, so first + 1 is the nearest reference that was not handed out.
    EXPECT_EQ(
        shown(internSymbol(*file, "late", symbolImage(first + 1, "late"), symbol)),
        "4025 bad argument: " + path + ": " + std::to_string(ref(first + 1)) + " is no reference the file handed out");
    CommitResult result;
    ASSERT_EQ(shown(commit(*file, {{{counterImage(ref(first), 1), 0}}, {}}, result)), "ok");
    EXPECT_EQ(shown(internSymbol(*file, "taken", symbolImage(first, "taken"), symbol)),
              "4025 bad argument: " + path + ": " + std::to_string(ref(first)) + " is taken");
    EXPECT_EQ(symbol, 0u);
    // The refusal must not leave the name behind either, or later lookups would lead to the
    // counter stored at that reference.
    ASSERT_EQ(shown(findSymbol(*file, "taken", symbol)), "ok");
    EXPECT_EQ(symbol, 0u);
}

TEST_F(StorageFile, AHandleTellsWhetherItCanWriteAndWhetherTheFileMoved) {
    EXPECT_FALSE(readOnly(*file));
    EXPECT_FALSE(moved(*file));
    EXPECT_EQ(shown(stillThere(*file)), "ok");
    ASSERT_EQ(std::rename(path.c_str(), (path + ".old").c_str()), 0);
    // moved answers yes or no, while stillThere gives the same condition as the error that refused
    // calls return.
    EXPECT_TRUE(moved(*file));
    EXPECT_EQ(shown(stillThere(*file)), "4067 database file was removed or replaced while open: " + path);
}

}  // namespace
