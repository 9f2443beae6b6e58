// The embedded client library's collector: an object that nothing live reaches goes away,
// and a reference to it is an error from then on; anything still reached stays. Collections
// run when enough was allocated; these tests ask for one at every release.
#include <gtest/gtest.h>

#include "contents_support.h"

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

}  // namespace
