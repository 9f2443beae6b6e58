// A session of a database file keeps what it read within the setting fileCacheObjects: the
// memory of a session that read a million objects is that of one that read a hundred thousand,
// what it let go reads again as its view saw it, and what it changed stays for the commit's
// conflict check.
#include <gtest/gtest.h>
#include <malloc.h>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <string>

#include "session_support.h"
#include "storage_support.h"
#include "zafstandin.h"

using namespace harness;
using namespace session_support;

#if defined(__SANITIZE_ADDRESS__)
// The sanitizers' allocator's own count (GCC ships no header that declares it).
extern "C" size_t __sanitizer_get_current_allocated_bytes();
#endif

namespace {

using storage_support::ref;

// The memory malloc has handed out and not had back, in KiB: what the process holds, whatever
// its allocator keeps for later (the sanitizers' keeps freed blocks a while).
long long heldKiB() {
#if defined(__SANITIZE_ADDRESS__)
    return static_cast<long long>(__sanitizer_get_current_allocated_bytes() / 1024);
#else
    const struct mallinfo2 info = mallinfo2();
    return static_cast<long long>((info.uordblks + info.hblkhd) / 1024);
#endif
}

class FileCache : public ::testing::Test {
protected:
    storage_support::TempFolder folder;
    const std::string path = folder.file("strings.zafdb");
    jint maker = startSession({.server = path.c_str()});

    // Globals at: #strings holds an Array of count Strings 's0', 's1' ..., written straight into
    // the file in one commit: making them through a session would take longer than reading them.
    void fill(uint32_t count) {
        ASSERT_EQ(shown(maker, "Globals at: #strings put: (Array new: " + std::to_string(count) + "). System commit"),
                  "true");
        const OopType array = static_cast<OopType>(run(maker, "Globals at: #strings").oop);
        const OopType globals = static_cast<OopType>(run(maker, "Globals").oop);
        storage_support::FileHandle file;
        ASSERT_EQ(storage_support::shown(zafdb::storage::openFile(path, {globals >> 2, 5000}, file)), "ok");
        std::optional<zafdb::storage::StoredObject> stored;
        ASSERT_EQ(storage_support::shown(zafdb::storage::readObject(*file, array, stored)), "ok");
        ASSERT_TRUE(stored);
        uint32_t first = 0;
        ASSERT_EQ(storage_support::shown(zafdb::storage::reserveSlots(*file, count, first)), "ok");
        zafdb::storage::CommitRequest request;
        request.objects.reserve(count + 1);
        for (uint32_t i = 0; i < count; ++i) {
            const std::string text = "s" + std::to_string(i);
            stored->image.indexed.at(i) = ref(first + i);
            request.objects.push_back(
                {{ref(first + i), 1169, 1, {}, {}, {text.begin(), text.end()}}, zafdb::storage::kNeverCommitted});
        }
        request.objects.push_back({stored->image, stored->version});
        zafdb::storage::CommitResult result;
        ASSERT_EQ(storage_support::shown(zafdb::storage::commit(*file, request, result)), "ok");
    }

    // The sizes of the strings from..to (1-based), read one by one by the session.
    static std::string sumOfSizes(jint session, uint32_t from, uint32_t to) {
        return shown(session, "| a n | a := Globals at: #strings. n := 0. " + std::to_string(from) +
                                  " to: " + std::to_string(to) + " do: [:i | n := n + (a at: i) size]. n");
    }
    static std::string expectedSum(uint32_t from, uint32_t to) {
        long long sum = 0;
        for (uint32_t i = from; i <= to; ++i) sum += 1 + static_cast<long long>(std::to_string(i - 1).size());
        return std::to_string(sum);
    }
};

TEST_F(FileCache, ASessionThatReadAMillionObjectsHoldsNoMoreThanOneThatReadAHundredThousand) {
    constexpr uint32_t kMany = 1000000, kFew = 100000;
    fill(kMany);
    const jint reader = loginTo(path.c_str());
    ASSERT_EQ(shown(reader, "(Globals at: #strings) size"), std::to_string(kMany));
    const long long before = heldKiB();
    const auto start = std::chrono::steady_clock::now();
    ASSERT_EQ(sumOfSizes(reader, 1, kFew), expectedSum(1, kFew));
    const long long few = heldKiB();
    const auto middle = std::chrono::steady_clock::now();
    ASSERT_EQ(sumOfSizes(reader, kFew + 1, kMany), expectedSum(kFew + 1, kMany));
    const long long many = heldKiB();
    const auto end = std::chrono::steady_clock::now();
    using seconds = std::chrono::duration<double>;
    std::printf("memory held: %lld KiB more after reading %u objects (%.1f s), %lld KiB after %u (%.1f s)\n",
                few - before, kFew, seconds(middle - start).count(), many - before, kMany,
                seconds(end - middle).count());
    // The cache was full after the first hundred thousand; reading nine hundred thousand more
    // grows it by no more than half of that again, and some megabytes of slack.
    EXPECT_LE(many - before, (few - before) * 3 / 2 + 16 * 1024) << "after " << kFew << ": " << few - before << " KiB";
    // What went reads again as it was.
    EXPECT_EQ(sumOfSizes(reader, 1, kFew), expectedSum(1, kFew));
}

class SmallFileCache : public FileCache {
protected:
    static constexpr uint32_t kStrings = 5000;
    void SetUp() override {
        zafStandInSettings()->fileCacheObjects = 1000;
        fill(kStrings);
        ASSERT_EQ(shown(maker, "Globals at: #x put: {1}. Globals at: #y put: {1}. System commit"), "true");
    }
    void TearDown() override { zafStandInSettings()->fileCacheObjects = 0; }
};

// The session changed x, then read past the limit many times: the version it read x at stays,
// and its commit goes through.
TEST_F(SmallFileCache, WhatTheSessionChangedStaysForTheCommitsCheck) {
    const jint reader = loginTo(path.c_str());
    ASSERT_EQ(shown(reader, "(Globals at: #x) at: 1 put: 5"), "5");
    for (int round = 0; round < 3; ++round) ASSERT_EQ(sumOfSizes(reader, 1, kStrings), expectedSum(1, kStrings));
    EXPECT_EQ(shown(reader, "System commit"), "true");
    EXPECT_EQ(shown(maker, "System abort. (Globals at: #x) at: 1"), "5");
}

// Another session changes y after this one read it: read again once it went, y is still what
// this session's view saw, until the view moves on.
TEST_F(SmallFileCache, WhatWentReadsAgainAsTheViewSawIt) {
    const jint reader = loginTo(path.c_str());
    ASSERT_EQ(shown(reader, "(Globals at: #y) at: 1"), "1");
    ASSERT_EQ(shown(maker, "(Globals at: #y) at: 1 put: 2. System commit"), "true");
    for (int round = 0; round < 3; ++round) ASSERT_EQ(sumOfSizes(reader, 1, kStrings), expectedSum(1, kStrings));
    EXPECT_EQ(shown(reader, "(Globals at: #y) at: 1"), "1");
    EXPECT_EQ(shown(reader, "System abort. (Globals at: #y) at: 1"), "2");
}

}  // namespace
