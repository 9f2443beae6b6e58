// The fixed objects as database files name them, by slot: those of the last release described
// stay where they were (later ones come after them), all of them end before clients' first
// slot, and those of the release before the language's classes map to the same objects here.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "database.h"
#include "storage/storage.h"
#include "zafclient_support.h"

using namespace zafclient_support;

namespace {

TEST(FixedObjectsInFiles, OnlyComeAfterThoseOfTheLastReleaseAndBeforeClientsObjects) {
    loginDirectly();
    const zafdb::storage::FixedMap withLanguage = zafdb::earlierFixedObjects(2111);
    std::vector<uint32_t> same;
    for (uint32_t slot = zafdb::kFirstFreeSlot; slot < 2111; ++slot) same.push_back(slot);
    // A fixed object made among these moves those after it, which files name by their slots:
    // make it after them.
    EXPECT_EQ(withLanguage.base, zafdb::kFirstFreeSlot);
    EXPECT_EQ(withLanguage.slots, same);
    EXPECT_LE(zafdb::db().fixedEnd, zafdb::kFirstClientSlot);
    EXPECT_EQ(zafdb::db().firstClientSlot, zafdb::kFirstClientSlot);
}

TEST(FixedObjectsInFiles, ThoseBeforeTheLanguageMapToTheSameClassesHere) {
    loginDirectly();
    const zafdb::storage::FixedMap before = zafdb::earlierFixedObjects(2096);
    ASSERT_EQ(before.slots.size(), 2096u - zafdb::kFirstFreeSlot);
    // There, Number was made at 2058, SymbolDictionary at 2090 (its history 2091, its name 2092),
    // System at 2093.
    const auto slotOfClass = [](const char* name) { return zafdb::db().classesByName.at(name) >> 2; };
    EXPECT_EQ(before.slots[2090 - zafdb::kFirstFreeSlot], slotOfClass("SymbolDictionary"));
    EXPECT_EQ(before.slots[2093 - zafdb::kFirstFreeSlot], slotOfClass("System"));
    EXPECT_EQ(before.slots[2058 - zafdb::kFirstFreeSlot], slotOfClass("Number"));
    // A release this library does not know maps nothing.
    EXPECT_TRUE(zafdb::earlierFixedObjects(2090).slots.empty());
}

}  // namespace
