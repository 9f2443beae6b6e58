// Start-up when the buffers cannot be allocated: an address-space limit makes each of the
// three allocations fail in turn, and a retry succeeds once memory allows.
#include <gtest/gtest.h>
#include <sys/resource.h>

#include <fstream>
#include <string>

#include "harness.h"

using namespace harness;

namespace {

// The shift gives 268435456, which still fits a jint. Sizes this large make the buffers outweigh
// whatever else the process maps during a start.
constexpr jint kBufSize = 256 << 20;  // byte and oop buffers 256 MiB each, long buffer 512 MiB
constexpr long long kMiB = 1 << 20;

// Reads the status file word by word until the VmSize key and takes the number after it, which the
// kernel gives in kB. Without that key the result is 0.
long long addressSpaceInUse() {
    std::ifstream status("/proc/self/status");
    std::string key;
    long long kib = 0;
    while (status >> key) {
        if (key == "VmSize:") {
            status >> kib;
            break;
        }
    }
    return kib * 1024;
}

// Changes only the soft limit, so a negative extra can lift it back to the hard limit without
// privileges.
void limitAddressSpace(long long extra) {
    rlimit limit{};
    getrlimit(RLIMIT_AS, &limit);
    limit.rlim_cur = extra < 0 ? limit.rlim_max : static_cast<rlim_t>(addressSpaceInUse() + extra);
    ASSERT_EQ(setrlimit(RLIMIT_AS, &limit), 0);
}

// The limit is lifted again before the result is returned, so that the checks that follow can
// allocate freely.
jint startWithRoomFor(long long extra, jobject exc) {
    limitAddressSpace(extra);
    jint result = callNative(Java_com_tesmar_tovizaf_ToviZafInterface__1initialize, 1, jstr("memory"), kBufSize, 64, 0,
                             newLongs(16), exc);
    limitAddressSpace(-1);
    return result;
}

}  // namespace

struct MemoryCase {
    long long room;  // address space left for the buffers
    const char* text;
};

class StartupMemory : public testing::TestWithParam<MemoryCase> {};

TEST_P(StartupMemory, FailsAtItsBufferAndRetriesCleanly) {
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "AddressSanitizer's shadow memory does not fit under an address-space limit";
#endif
    jobject exc = newException();
    jobject retryExc = newException();
    EXPECT_EQ(startWithRoomFor(GetParam().room, exc), -1);
    EXPECT_EQ(readException(exc), genericError(GetParam().text));
    EXPECT_EQ(bridgeState.initialized, 0);
    EXPECT_EQ(startWithRoomFor(-1, retryExc), 32);
    // A reference takes 4 bytes, so 268435456 / 4 = 67108864 of them fit.
    EXPECT_EQ(bridgeState.bufferOops, kBufSize / 4);
}

// Each room ends 128 MiB into the buffer that must fail: 128 is short of the first 256, 384 holds
// the byte buffer and leaves 128 for the oop buffer, and 640 holds both and leaves 128 for the 512
// MiB long buffer.
INSTANTIATE_TEST_SUITE_P(Buffers, StartupMemory,
                         testing::Values(MemoryCase{128 * kMiB, "Problem allocating byte buffer in initialize()"},
                                         MemoryCase{384 * kMiB, "Problem allocating oop buffer in initialize()"},
                                         MemoryCase{640 * kMiB, "Problem allocating jongBuf buffer in initialize()"}),
                         [](const testing::TestParamInfo<MemoryCase>& param) { return std::to_string(param.index); });
