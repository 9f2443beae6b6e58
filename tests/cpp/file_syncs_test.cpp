// A commit syncs the disk once, however many references its objects took and symbols its names
// made: reservations, symbols and views are written without a sync of their own and become
// durable with the commit that uses them. The syncs are counted by a file layer under SQLite.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <chrono>
#include <cstdio>
#include <string>

#include "session_support.h"
#include "storage/file_state.h"
#include "storage_support.h"
#include "sync_counter.h"

using namespace harness;
using namespace session_support;
using sync_counter::Counts;

namespace sync_counter {
inline bool operator==(const Counts& a, const Counts& b) {
    return a.frames == b.frames && a.headers == b.headers && a.redundant == b.redundant && a.databases == b.databases;
}
inline void PrintTo(const Counts& counts, std::ostream* out) {
    *out << "frames " << counts.frames << " headers " << counts.headers << " redundant " << counts.redundant
         << " databases " << counts.databases;
}
}  // namespace sync_counter

namespace {

using namespace storage_support;

int64_t synchronousOf(FileState& file) {
    int64_t level = -1;
    EXPECT_EQ(readPragma(file, "PRAGMA synchronous", level), SQLITE_OK);
    return level;
}

class StorageSyncs : public ::testing::Test {
protected:
    sync_counter::Counter counter;  // before any connection: every one is counted
    TempFolder folder;
    std::string path = folder.file("syncs.zafdb");
    FileHandle file;

    void SetUp() override {
        ASSERT_EQ(shown(openAt(path, file)), "ok");
        // A log with a commit in it: what follows appends to it rather than starting it again.
        uint32_t first = 0;
        ASSERT_EQ(shown(reserveSlots(*file, 1, first)), "ok");
        CommitResult result;
        ASSERT_EQ(shown(commit(*file, {{{counterImage(ref(first), 1), kNeverCommitted}}, {}}, result)), "ok");
        counter.reset();
    }
};

TEST_F(StorageSyncs, ReservationsSymbolsAndViewsSyncNothingAndTheCommitUsingThemSyncsOnce) {
    uint64_t sequence = 0;
    ASSERT_EQ(shown(beginSnapshot(*file, sequence)), "ok");
    std::vector<uint32_t> blocks;
    for (int i = 0; i < 20; ++i) {
        uint32_t first = 0;
        ASSERT_EQ(shown(reserveSlots(*file, 1024, first)), "ok");
        blocks.push_back(first);
    }
    for (int i = 0; i < 2000; ++i) {
        const std::string name = "name" + std::to_string(i);
        ObjectImage symbol{ref(blocks[0] + static_cast<uint32_t>(i)), 1169, 1, {}, {}, {name.begin(), name.end()}};
        OopType made = 0;
        ASSERT_EQ(shown(internSymbol(*file, name, symbol, made)), "ok");
    }
    EXPECT_EQ(counter.counts(), Counts{});
    // Every commit of the connection is synced again.
    EXPECT_EQ(synchronousOf(*file), 2);
    CommitRequest request;
    for (size_t block = 2; block < blocks.size(); ++block)
        for (uint32_t slot = blocks[block]; slot < blocks[block] + 1024; ++slot)
            request.objects.push_back({counterImage(ref(slot), static_cast<int32_t>(slot)), kNeverCommitted});
    CommitResult result;
    ASSERT_EQ(shown(commit(*file, request, result)), "ok");
    // One sync made the commit durable, and with it every reservation and symbol before it; a
    // checkpoint, when the log passed its limit, syncs the log again and then the file.
    const Counts counts = counter.counts();
    EXPECT_EQ(counts.frames, 1) << ::testing::PrintToString(counts);
    EXPECT_EQ(counts.headers, 0) << ::testing::PrintToString(counts);
    EXPECT_EQ(counts.redundant, counts.databases) << ::testing::PrintToString(counts);
    // Ending the view makes nothing durable (the log's start again after a checkpoint aside).
    ASSERT_EQ(shown(endSnapshot(*file)), "ok");
    EXPECT_EQ(counter.counts().frames, counts.frames);
}

// A view begun while another handle holds the lock is a read transaction held; the commit that
// lets it go is synced all the same.
TEST_F(StorageSyncs, ACommitAfterAViewHeldAsAReadTransactionIsSynced) {
    FileHandle other;
    ASSERT_EQ(shown(openAt(path, other)), "ok");
    ASSERT_EQ(sqlite3_exec(other->db(), "BEGIN IMMEDIATE", nullptr, nullptr, nullptr), SQLITE_OK);
    tryLocksOnce(*file);
    uint64_t sequence = 0;
    ASSERT_EQ(shown(beginSnapshot(*file, sequence)), "ok");
    ASSERT_TRUE(file->heldView);
    ASSERT_EQ(sqlite3_exec(other->db(), "COMMIT", nullptr, nullptr, nullptr), SQLITE_OK);
    counter.reset();
    uint32_t first = 0;
    ASSERT_EQ(shown(reserveSlots(*other, 1, first)), "ok");
    CommitResult result;
    ASSERT_EQ(shown(commit(*file, {{{counterImage(ref(first), 1), kNeverCommitted}}, {}}, result)), "ok");
    EXPECT_EQ(counter.counts(), (Counts{1, 0, 0, 0}));
    EXPECT_EQ(synchronousOf(*file), 2);
}

TEST_F(StorageSyncs, WhatWasWrittenUnsyncedIsThereForAnotherHandle) {
    uint32_t first = 0;
    ASSERT_EQ(shown(reserveSlots(*file, 1024, first)), "ok");
    ObjectImage symbol{ref(first), 1169, 1, {}, {}, {'t', 'e', 'a'}};
    OopType made = 0;
    ASSERT_EQ(shown(internSymbol(*file, "tea", symbol, made)), "ok");
    FileHandle other;
    ASSERT_EQ(shown(openAt(path, other)), "ok");
    uint32_t next = 0;
    ASSERT_EQ(shown(reserveSlots(*other, 1, next)), "ok");
    EXPECT_EQ(next, first + 1024);
    OopType found = 0;
    ASSERT_EQ(shown(findSymbol(*other, "tea", found)), "ok");
    EXPECT_EQ(found, ref(first));
    EXPECT_EQ(counter.counts().frames, 0);
}

// Through the natives: a session makes many objects, or names many globals, and commits once.
class DatabaseFileSyncs : public ::testing::Test {
protected:
    sync_counter::Counter counter;
    TempFolder folder;
    const std::string path = folder.file("syncs.zafdb");
    jint session = startSession({.server = path.c_str()});

    void SetUp() override {
        ASSERT_EQ(shown(session, "Globals at: #seed put: 1. System commit"), "true");
        counter.reset();
    }

    // The syncs and the time of making (source), then of committing.
    void makeAndCommit(const std::string& source, Counts& making, Counts& committing) {
        const auto start = std::chrono::steady_clock::now();
        ASSERT_EQ(shown(session, source), "made");
        making = counter.counts();
        const auto made = std::chrono::steady_clock::now();
        counter.reset();
        ASSERT_EQ(shown(session, "System commit"), "true");
        committing = counter.counts();
        const auto end = std::chrono::steady_clock::now();
        using ms = std::chrono::duration<double, std::milli>;
        std::printf("made in %.1f ms, committed in %.1f ms; syncs of the commit: %d of which %d made it durable\n",
                    ms(made - start).count(), ms(end - made).count(), committing.total(), committing.frames);
    }
};

TEST_F(DatabaseFileSyncs, ACommitOfTenThousandNewRecordsSyncsOnce) {
    Counts making, committing;
    makeAndCommit(
        "| parent | parent := Array new: 3. Globals at: #records put: ((1 to: 10000) collect: [:i | "
        "{i. 'r', i printString. parent}]). 'made'",
        making, committing);
    EXPECT_EQ(making, Counts{});
    EXPECT_EQ(committing.frames, 1) << ::testing::PrintToString(committing);
    EXPECT_EQ(committing.headers, 0) << ::testing::PrintToString(committing);
    EXPECT_EQ(committing.redundant, committing.databases) << ::testing::PrintToString(committing);
    EXPECT_EQ(shown(session, "((Globals at: #records) at: 10000) printString"), "(10000 'r10000' (nil nil nil))");
}

TEST_F(DatabaseFileSyncs, ACommitOfTwoThousandNewGlobalsSyncsOnce) {
    Counts making, committing;
    makeAndCommit("1 to: 2000 do: [:i | Globals at: ('g', i printString) asSymbol put: i]. 'made'", making, committing);
    EXPECT_EQ(making, Counts{});
    EXPECT_EQ(committing.frames, 1) << ::testing::PrintToString(committing);
    EXPECT_EQ(committing.headers, 0) << ::testing::PrintToString(committing);
    EXPECT_EQ(committing.redundant, committing.databases) << ::testing::PrintToString(committing);
    // Another login finds every name, each its one symbol.
    const jint other = loginTo(path.c_str());
    EXPECT_EQ(shown(other, "(Globals at: #g2000) + (Globals at: #g1)"), "2001");
    EXPECT_EQ(shown(other, "(Globals at: #g7) = 7 and: [#g7 == ('g', 7 printString) asSymbol]"), "true");
}

}  // namespace
