// The embedded client library's release: a released object that nothing live holds goes
// away, and a reference to it is an error from then on; anything still held stays.
#include <gtest/gtest.h>

#include "contents_support.h"

using namespace harness;
using namespace contents_support;

namespace {

OopType exported(OopType oop) {
    session().exported.insert(oop);
    return oop;
}

void release(std::vector<OopType> oops) { original().ZafReleaseOops(oops.data(), static_cast<int32_t>(oops.size())); }

bool exists(OopType oop) { return zafdb::lookup(oop) != nullptr; }

TEST(Collect, AReleasedObjectNothingHoldsGoesAway) {
    startSession();
    OopType gone = exported(newArray({7}));
    release({gone});
    EXPECT_FALSE(exists(gone));
    OopType dest[1];
    EXPECT_EQ(original().ZafReadOops(gone, 1, dest, 1), 0);
    EXPECT_EQ(takeClientError(), std::make_pair(4020, "reference names no object: ZafReadOops " + std::to_string(gone)));
}

TEST(Collect, WhatAnotherObjectHoldsStays) {
    startSession();
    OopType inner = exported(newString("inner"));
    OopType holder = exported(newArray({inner}));
    release({inner});
    EXPECT_TRUE(exists(inner));
    EXPECT_TRUE(session().exported.count(holder));
}

TEST(Collect, ObjectsThatOnlyHoldEachOtherGoTogether) {
    startSession();
    OopType first = exported(newArray({}));
    OopType second = exported(newArray({first}));
    zafdb::lookup(first)->oops.push_back(second);
    OopType leaf = exported(newArray({}));
    zafdb::lookup(second)->oops.push_back(leaf);
    release({first, second, leaf});
    EXPECT_FALSE(exists(first));
    EXPECT_FALSE(exists(second));
    EXPECT_FALSE(exists(leaf));
}

TEST(Collect, AnotherSessionsExportSetOrASessionsRootsKeepIt) {
    startSession();
    OopType shared = exported(newArray({}));
    OopType rooted = exported(newArray({}));
    session().roots.insert(rooted);
    ASSERT_EQ(login(), 2);
    exported(shared);
    original().ZafSelectSession(1);
    release({shared, rooted});
    EXPECT_TRUE(exists(shared));
    EXPECT_TRUE(exists(rooted));
    EXPECT_TRUE(session().exported.empty());
}

TEST(Collect, ReleasingWhatIsNotHeldChangesNothing) {
    startSession();
    OopType unheld = newArray({});
    OopType fixedClass = exported(zafdb::kArrayClass);
    release({unheld, fixedClass, 12345, 7});
    EXPECT_TRUE(exists(unheld));
    EXPECT_TRUE(exists(fixedClass));
    EXPECT_EQ(takeClientError(), std::make_pair(0, std::string()));
}

TEST(Collect, AGoneObjectLeavesTheChangedObjects) {
    startSession();
    OopType gone = exported(newArray({}));
    OopType stays = newArray({});
    OopType value[1] = {7};
    original().ZafWriteOops(gone, 1, value, 1);
    original().ZafWriteOops(stays, 1, value, 1);
    release({gone});
    EXPECT_EQ(session().changed, std::vector<OopType>({stays}));
    EXPECT_EQ(session().changedSet, std::set<OopType>({stays}));
}

}  // namespace
