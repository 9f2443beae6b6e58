// The embedded client library's collector: an object that nothing live reaches goes away,
// and a reference to it is an error from then on; anything still reached stays. Collections
// run when enough was allocated; these tests ask for one at every release.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>

#include "contents_support.h"
#include "session_support.h"

using namespace harness;
using namespace contents_support;

namespace {

void release(std::vector<OopType> oops) {
    original().ZafReleaseOops(oops.data(), static_cast<int32_t>(oops.size()));
}

void startCollecting() {
    startSession();
    zafStandInSettings()->collectEagerly = 1;
}

TEST(Collect, AReleasedObjectNothingHoldsGoesAway) {
    startCollecting();
    OopType gone = keep(newArray({7}));
    release({gone});
    EXPECT_FALSE(exists(gone));
    OopType dest[1];
    EXPECT_EQ(original().ZafReadOops(gone, 1, dest, 1), 0);
    EXPECT_EQ(takeClientError(),
              std::make_pair(4020, "reference names no object: ZafReadOops " + std::to_string(gone)));
}

TEST(Collect, WhatAnotherObjectHoldsStays) {
    startCollecting();
    OopType inner = keep(newString("inner"));
    OopType holder = keep(newArray({inner}));
    release({inner});
    EXPECT_TRUE(exists(inner));
    EXPECT_TRUE(exported().count(holder));
}

TEST(Collect, ObjectsThatOnlyHoldEachOtherGoTogether) {
    startCollecting();
    OopType first = keep(newArray({}));
    OopType second = keep(newArray({first}));
    replace(first, {.cls = 1189, .indexed = {second}});
    OopType leaf = keep(newArray({}));
    replace(second, {.cls = 1189, .indexed = {first, leaf}});
    release({first, second, leaf});
    EXPECT_FALSE(exists(first));
    EXPECT_FALSE(exists(second));
    EXPECT_FALSE(exists(leaf));
}

// A session's own objects are no other session's to hold: only its own export set and roots
// keep them, whatever other sessions do.
TEST(Collect, ASessionsRootsKeepItsObjectsAndAnotherSessionCannotHoldThem) {
    startCollecting();
    OopType mine = keep(newArray({}));
    OopType rooted = keep(newArray({}));
    addRoot(rooted);
    ASSERT_EQ(login(), 2);
    keep(mine);
    EXPECT_EQ(
        takeClientError(),
        std::make_pair(4020, "reference names no object: ZafKeepOops: " + std::to_string(mine) + " at position 1"));
    EXPECT_FALSE(exists(mine));
    original().ZafSelectSession(1);
    release({mine, rooted});
    EXPECT_FALSE(exists(mine));
    EXPECT_TRUE(exists(rooted));
    EXPECT_TRUE(exported().empty());
}

TEST(Collect, ReleasingWhatIsNotHeldChangesNothing) {
    startCollecting();
    OopType unheld = newArray({});
    OopType holder = keep(newArray({unheld}));
    OopType fixedClass = keep(1189);
    release({unheld, fixedClass, 12345, 7});
    EXPECT_TRUE(exists(unheld));
    EXPECT_TRUE(exists(fixedClass));
    EXPECT_TRUE(exported().count(holder));
    EXPECT_EQ(takeClientError(), std::make_pair(0, std::string()));
}

TEST(Collect, WhatNothingReachesGoesHeldOrNot) {
    startCollecting();
    OopType neverHeld = newString("made, never handed out");
    OopType kept = keep(newArray({}));
    release({});
    EXPECT_FALSE(exists(neverHeld));
    EXPECT_TRUE(exists(kept));
}

TEST(Collect, WaitsUntilEnoughWasAllocated) {
    startSession();
    OopType released = keep(newArray({}));
    release({released});
    EXPECT_TRUE(exists(released)) << "collected before it was due";
    for (size_t i = 0; i < ZAF_STANDIN_COLLECTION_INTERVAL; ++i) newArray({});
    release({});
    EXPECT_FALSE(exists(released));
}

TEST(Collect, AGoneObjectLeavesTheChangedObjects) {
    startCollecting();
    OopType gone = keep(newArray({}));
    OopType stays = keep(newArray({}));
    OopType value[1] = {7};
    original().ZafWriteOops(gone, 1, value, 1);
    original().ZafWriteOops(stays, 1, value, 1);
    release({gone});
    EXPECT_EQ(changed(), std::vector<OopType>({stays}));
    EXPECT_EQ(changedOnce(), std::set<OopType>({stays}));
}

// Objects that went since their change leave the changed objects however many changes came
// before and after them, whatever room the client offers: gone at the front, in the middle, and
// most of them (which sweeps their entries out at once).
struct GoneChanges {
    std::vector<size_t> gone;
    std::vector<size_t> taken;
};

class GoneObjectsChanges : public ::testing::TestWithParam<GoneChanges> {};

TEST_P(GoneObjectsChanges, AreNeverTakenWhateverTheRoom) {
    startCollecting();
    std::vector<OopType> arrays;
    for (int i = 0; i < 4; ++i) arrays.push_back(keep(newArray({})));
    OopType value[1] = {7};
    for (OopType oop : arrays) original().ZafWriteOops(oop, 1, value, 1);
    std::vector<OopType> gone, expected;
    for (size_t i : GetParam().gone) gone.push_back(arrays[i]);
    for (size_t i : GetParam().taken) expected.push_back(arrays[i]);
    release(gone);
    EXPECT_EQ(changed(), expected);
    // One at a time: a stale entry in front is no reason to answer none.
    std::vector<OopType> taken;
    for (int32_t count = 1; count > 0;) {
        OopType oop = 0;
        count = 1;
        original().ZafTakeChangedOops(&oop, &count);
        if (count > 0) taken.push_back(oop);
    }
    EXPECT_EQ(taken, expected);
    EXPECT_TRUE(changed().empty());
    EXPECT_TRUE(changedOnce().empty());
}

INSTANTIATE_TEST_SUITE_P(Collect, GoneObjectsChanges,
                         ::testing::Values(GoneChanges{{0}, {1, 2, 3}}, GoneChanges{{1, 2}, {0, 3}},
                                           GoneChanges{{0, 1, 3}, {2}}, GoneChanges{{}, {0, 1, 2, 3}}));

// A collection costs what is new since the last one, not what the session changed before: a
// batch of new records after a million changes that the client never took costs what the
// first batch cost. Bounded by the first batches of the same run, with room for a loaded
// machine.
TEST(Collect, ABatchCostsTheSameAfterAMillionChanges) {
    startSession();
    constexpr int kBatch = 10000;
    constexpr int kBatches = 100;
    constexpr int kMeasured = 5;
    // Each record an array written after it was made (a change), its string garbage at once;
    // the batch is committed, so that nothing of it stays the session's own.
    const std::string source = "Globals at: #batch put: ((1 to: " + std::to_string(kBatch) +
                               ") collect: [:i | | a | a := Array new: 1. a at: 1 put: i printString size. a]). "
                               "System commit";
    std::vector<double> seconds;
    for (int batch = 0; batch < kBatches; ++batch) {
        auto start = std::chrono::steady_clock::now();
        ASSERT_EQ(session_support::shown(kSession, source), "true");
        seconds.push_back(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    }
    auto median = [](std::vector<double> values) {
        std::sort(values.begin(), values.end());
        return values[values.size() / 2];
    };
    // The first batch warms up: the next ones are the measure.
    double first = median(std::vector<double>(seconds.begin() + 1, seconds.begin() + 1 + kMeasured));
    double last = median(std::vector<double>(seconds.end() - kMeasured, seconds.end()));
    EXPECT_LT(last, 2 * first) << "first batches " << first << " s, last " << last << " s";
    // Every record and every batch's array, and Globals.
    EXPECT_EQ(changed().size(), static_cast<size_t>(kBatches) * (kBatch + 1) + 1);
}

}  // namespace
