// The checks that the six get and put natives make before the target is converted: each
// refusal has its own text, writes the generic-error trace and reaches no client operation.
#include <gtest/gtest.h>

#include <tuple>

#include "contents_support.h"

using namespace harness;
using namespace contents_support;

namespace {

// Every native is crossed with every refusal that applies to it: one table holds a native's call
// and its texts, the other the bad arguments and the kind of refusal they must draw. GoogleTest
// pairs the rows, and textOf turns each pair into the one text expected. The test starts a
// session, swaps counting stubs into the client library's function table, makes the call and
// compares the result, trace, exception record, target and counter. The stubs have to be in place
// before the native is called, or the counter would prove nothing.
constexpr jint kBufSize = 64;  // bufferSize 64, bufferOops 16

struct RangeNative {
    const char* name;
    bool bytes;  // a byte[] and bufferSize, else reports and bufferOops
    RangeCall call;
    // The name in the trace's first line, kept apart from the name above because getObjs traces
    // itself as GetObjs.
    const char* entry;
    const char* startBelowOne;
    const char* aboveBuffer;
    const char* negative;
    const char* startTooLarge;
    const char* arrayMissing;
    // Null in the reference rows, so those rows must never be paired with an AboveArray case.
    const char* aboveArray;
};

// The byte natives copy a region: the count must fit the array.
const RangeNative kByteNatives[] = {
    {"getBytes", true, TOVIZAF_RANGE_CALL(getBytes, jbyteArray), "getBytes", "getBytes(): startIndex < 1",
     "getBytes(): numBytes requested exceeds buffer size", "getBytes(): numBytes < 0",
     "getBytes(): startIndex > 2147483647", "getBytes(): bytes is null",
     "getBytes(): numBytes exceeds length of bytes"},
    {"putBytes", true, TOVIZAF_RANGE_CALL(putBytes, jbyteArray), "putBytes", "putBytes(): startIndex < 1",
     "putBytes(): numBytes requested exceeds buffer size", "putBytes(): numBytes < 0",
     "putBytes(): startIndex > 2147483647", "putBytes(): bytes is null",
     "putBytes(): numBytes exceeds length of bytes"},
};

// The reference natives reach their reports one by one: a count beyond the array's length is
// no refusal here (contents_refs_test shows where it fails).
const RangeNative kReferenceNatives[] = {
    {"getObjs", false, TOVIZAF_RANGE_CALL(getObjs, jobjectArray), "GetObjs", "getObjs(): startIndex < 1",
     "getObjs(): numObjs requested exceeds buffer size", "getObjs(): numObjs < 0", "getObjs(): startIndex > 2147483647",
     "getObjs(): reports is null", nullptr},
    {"putObjs", false, TOVIZAF_RANGE_CALL(putObjs, jobjectArray), "putObjs", "putObjs(): startIndex < 1",
     "putObjs(): numObjs requested exceeds buffer size", "putObjs(): numObjs < 0", "putObjs(): startIndex > 2147483647",
     "putObjs(): reports is null", nullptr},
    {"getNamedObjs", false, TOVIZAF_RANGE_CALL(getNamedObjs, jobjectArray), "getNamedObjs",
     "getNamedObjs(): startIndex < 1", "getNamedObjs(): buffer size exceeded", "getNamedObjs(): numObjs < 0",
     "getNamedObjs(): startIndex > 2147483647", "getNamedObjs(): reports is null", nullptr},
    {"putNamedObjs", false, TOVIZAF_RANGE_CALL(putNamedObjs, jobjectArray), "putNamedObjs",
     "putNamedObjs(): startIndex < 1", "putNamedObjs(): numObjs requested exceeds buffer size",
     "putNamedObjs(): numObjs < 0", "putNamedObjs(): startIndex > 2147483647", "putNamedObjs(): reports is null",
     nullptr},
};

enum class Refusal { StartBelowOne, AboveBuffer, Negative, StartTooLarge, ArrayMissing, AboveArray };

// Replaced in the test body, since capacity differs by native: 65 for the byte natives, 17 for the
// reference ones. No row can use -1000 as a literal count.
constexpr jint kCapacityPlusOne = -1000;  // stands for the native's capacity + 1
// Not 0, which is a valid array length; the test passes a null array for it.
constexpr jsize kNoArray = -1;

// A row breaks a single rule, so its text can have one cause. StartBeforeCount is the exception:
// start 0, a count above capacity and no array together show that the start is checked first.
struct RefusalCase {
    const char* name;
    // 64 bits wide, so that 2147483648, one past the largest jint, arrives unwrapped.
    jlong startIndex;
    jint count;
    // CountAboveCapacity uses 100, which holds both 65 and 17 elements, so only the buffer's limit
    // is broken.
    jsize arrayLength;
    Refusal refusal;
};

// Every native's refusals; a count of 0 needs no array, 1 does.
const RefusalCase kRefusals[] = {
    {"StartZero", 0, 1, 4, Refusal::StartBelowOne},
    {"StartNegative", -5, 1, 4, Refusal::StartBelowOne},
    {"StartBeforeCount", 0, kCapacityPlusOne, kNoArray, Refusal::StartBelowOne},
    {"CountAboveCapacity", 1, kCapacityPlusOne, 100, Refusal::AboveBuffer},
    {"CountNegative", 1, -1, 4, Refusal::Negative},
    {"StartBeyond32Bits", 2147483648LL, 1, 4, Refusal::StartTooLarge},
    {"StartFarBeyond32Bits", INT64_MAX, 1, 4, Refusal::StartTooLarge},
    {"NoArray", 1, 1, kNoArray, Refusal::ArrayMissing},
};

// The byte natives' own: a count of 0 still needs its array, and a count must fit it.
const RefusalCase kByteRefusals[] = {
    {"NoArrayForNothing", 1, 0, kNoArray, Refusal::ArrayMissing},
    {"CountAboveArray", 1, 5, 4, Refusal::AboveArray},
};

const char* textOf(const RangeNative& native, Refusal refusal) {
    switch (refusal) {
        case Refusal::StartBelowOne:
            return native.startBelowOne;
        case Refusal::AboveBuffer:
            return native.aboveBuffer;
        case Refusal::Negative:
            return native.negative;
        case Refusal::StartTooLarge:
            return native.startTooLarge;
        case Refusal::ArrayMissing:
            return native.arrayMissing;
        case Refusal::AboveArray:
            return native.aboveArray;
    }
    // Reached only by a value outside the enumerators; a new Refusal needs its own case above, or
    // the test would expect an empty text.
    return "";
}

// Every operation a conversion or a transfer would reach counts here.
int gClientCalls = 0;
// The comma counts the call first, then answers 0, the reference that names no object.
OopType countedNewObject(OopType) {
    return ++gClientCalls, 0;
}
void countedWriteBytes(OopType, OopType, int32_t, const void*, int32_t) {
    ++gClientCalls;
}
int32_t countedRead(OopType, int32_t, void*, int32_t) {
    return ++gClientCalls, 0;
}
int32_t countedReadOops(OopType, int32_t, OopType*, int32_t) {
    return ++gClientCalls, 0;
}
void countedWriteOops(OopType, int32_t, const OopType*, int32_t) {
    ++gClientCalls;
}

// The plain and named operations share a stub because their signatures match, and all five stubs
// feed the one counter.
void countClientCalls() {
    ZafRtlFuncs& t = table();
    t.ZafNewObject = countedNewObject;
    t.ZafWriteBytes = countedWriteBytes;
    t.ZafReadBytes = countedRead;
    t.ZafReadOops = t.ZafReadNamedOops = countedReadOops;
    t.ZafWriteOops = t.ZafWriteNamedOops = countedWriteOops;
}

class RangeRefusals : public testing::TestWithParam<std::tuple<RangeNative, RefusalCase>> {};

TEST_P(RangeRefusals, RefuseBeforeTheTargetIsConverted) {
    const auto& [native, c] = GetParam();
    ASSERT_EQ(startSession({.debugLevel = 2, .bufSize = kBufSize}), kSession);
    countClientCalls();
    // A reference takes four bytes of the buffer: 64 / 4 = 16.
    const jint capacity = native.bytes ? kBufSize : kBufSize / 4;
    const jint count = c.count == kCapacityPlusOne ? capacity + 1 : c.count;
    jobject array = nullptr;
    if (c.arrayLength != kNoArray)
        array = native.bytes ? static_cast<jobject>(jni()->NewByteArray(c.arrayLength)) : freshReports(c.arrayLength);
    // A string value: converting it would make a new object.
    jobject target = valueReport(textValue(VT_STRING, u"not made"));
    jobject exc = newException();
    const std::string text = textOf(native, c.refusal);

    TraceCapture trace;
    EXPECT_EQ(native.call(kSession, target, c.startIndex, count, array, exc), -1);
    // The entry line comes before the checks and shows the arguments as passed, for example
    // "getBytes start 1 num 65".
    std::vector<std::string> expected = {"[DEBUGC] 1: " + std::string(native.entry) + " start " +
                                         std::to_string(c.startIndex) + " num " + std::to_string(count)};
    expected = concat({expected,
                       genericErrorLines(text),
                       {"[DEBUGC]     Generic Error return: " + text, "[DEBUGC]     Returning: -1"}});
    EXPECT_EQ(trace.lines(), expected);
    EXPECT_EQ(readException(exc), genericError(text));
    EXPECT_EQ(gClientCalls, 0);
    // A converted value report has its new object's reference stored in oop, so 0 shows that the
    // target was left alone.
    EXPECT_EQ(longField(target, "oop"), 0);
    // The refusal travels in exc and the -1 alone; no Java exception is thrown.
    EXPECT_EQ(lastThrown, "");
}

// Gives names such as getBytes_StartZero; GoogleTest needs them unique within a suite and free of
// punctuation.
std::string caseName(const testing::TestParamInfo<std::tuple<RangeNative, RefusalCase>>& param) {
    return std::string(std::get<0>(param.param).name) + "_" + std::get<1>(param.param).name;
}

INSTANTIATE_TEST_SUITE_P(Bytes, RangeRefusals,
                         testing::Combine(testing::ValuesIn(kByteNatives), testing::ValuesIn(kRefusals)), caseName);
// Kept apart from the shared refusals because the reference natives accept a count of 0 without an
// array and have no text for a count above the array's length.
INSTANTIATE_TEST_SUITE_P(BytesOwn, RangeRefusals,
                         testing::Combine(testing::ValuesIn(kByteNatives), testing::ValuesIn(kByteRefusals)), caseName);
INSTANTIATE_TEST_SUITE_P(References, RangeRefusals,
                         testing::Combine(testing::ValuesIn(kReferenceNatives), testing::ValuesIn(kRefusals)),
                         caseName);

}  // namespace
