// getOop: which reference a report yields, what it asks of the client library, and what it
// writes back, for every value type and the edges of each.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>

#include "report_helpers.h"

using namespace harness;
using namespace report_helpers;

namespace {

// The client calls getOop makes, as text; "new" stands for the reference the last creating
// call answered, "pinned" says that the bytes handed over are the pinned characters.
std::vector<std::string> gCalls;
OopType gMade = 0;

OopType made(OopType oop) {
    return gMade = oop;
}
std::string ref(OopType oop) {
    return oop == gMade && gMade ? "new" : std::to_string(oop);
}

OopType logOopOfInt(int32_t value) {
    gCalls.push_back("ZafOopOfInt(" + std::to_string(value) + ")");
    return made(original().ZafOopOfInt(value));
}
OopType logOopOfDouble(double value) {
    char text[64];
    std::snprintf(text, sizeof text, "ZafOopOfDouble(%g)", value);
    gCalls.push_back(text);
    return made(original().ZafOopOfDouble(value));
}
OopType logNewObject(OopType cls) {
    gCalls.push_back("ZafNewObject(" + std::to_string(cls) + ")");
    return made(original().ZafNewObject(cls));
}
OopType logNewCalendar(OopType cls, const CalendarFields* f) {
    gCalls.push_back("ZafNewCalendar(" + std::to_string(cls) + ", " + std::to_string(f->year) + ", " +
                     std::to_string(f->dayOfYear) + ", " + std::to_string(f->milliseconds) + ", " +
                     std::to_string(f->extraRef) + ")");
    return made(original().ZafNewCalendar(cls, f));
}
void logWriteBytes(OopType nil, OopType oop, int32_t index, const void* bytes, int32_t count) {
    const PinnedStringTable& pins = bridgeState.pinned;
    const bool pinned = pins.pinnedCount == 1 && pins.chars[0] == bytes;
    std::string text = "ZafWriteBytes(" + std::to_string(nil) + ", " + ref(oop) + ", " + std::to_string(index) + ", " +
                       std::to_string(count) + (pinned ? " pinned:" : " copied:");
    for (int32_t i = 0; i < count; ++i) {
        char hex[4];
        std::snprintf(hex, sizeof hex, " %02x", static_cast<const uint8_t*>(bytes)[i]);
        text += hex;
    }
    gCalls.push_back(text + ")");
    original().ZafWriteBytes(nil, oop, index, bytes, count);
}

void logClientCalls() {
    ZafRtlFuncs& t = table();
    t.ZafOopOfInt = logOopOfInt;
    t.ZafOopOfDouble = logOopOfDouble;
    t.ZafNewObject = logNewObject;
    t.ZafNewCalendar = logNewCalendar;
    t.ZafWriteBytes = logWriteBytes;
}

constexpr jlong kMade = -1;            // expected: the reference the client library answered
constexpr jlong kFieldBefore = 12345;  // what every report's oop field holds before the call

struct GetOopCase {
    const char* name;
    jbyte objType;
    jlong oopField;
    Value value;
    jlong oop;    // the reference answered (kMade: the one made)
    jlong field;  // the report's oop field afterwards
    std::vector<std::string> trace;
    std::vector<std::string> calls;
};

class GetOop : public testing::TestWithParam<GetOopCase> {};

TEST_P(GetOop, YieldsItsReference) {
    startSession(2);
    logClientCalls();
    const GetOopCase& c = GetParam();
    jobject report = valueReport(c.value);
    setByteField(report, "objType", c.objType);
    setLongField(report, "oop", c.oopField);
    jobject exc = newException();
    OopType oop = 777;  // whatever the caller held: getOop starts from 0
    TraceCapture trace;
    EXPECT_EQ(runGetOop(report, &oop, exc), 0);
    EXPECT_EQ(trace.lines(), c.trace);
    EXPECT_EQ(gCalls, c.calls);
    const jlong expectedOop = c.oop == kMade ? static_cast<jlong>(gMade) : c.oop;
    EXPECT_EQ(static_cast<jlong>(oop), expectedOop);
    EXPECT_EQ(longField(report, "oop"), c.field == kMade ? static_cast<jlong>(gMade) : c.field);
    EXPECT_EQ(readException(exc).number, 0);
}

const std::vector<std::string> kLogicError = {"[DEBUGC]     getOop(): Logic error in case statement"};

INSTANTIATE_TEST_SUITE_P(
    Values, GetOop,
    testing::Values(
        GetOopCase{"Nil", -1, kFieldBefore, {0, 99}, 10, 10, {}, {}},
        GetOopCase{"BooleanInTheHighWord", -1, kFieldBefore, {1, 0x100000000LL}, 38, 38, {}, {}},
        GetOopCase{"BooleanZero", -1, kFieldBefore, {1, 0}, 6, 6, {}, {}},
        GetOopCase{"Character", -1, kFieldBefore, {2, 65}, 65 * 32 + 14, 65 * 32 + 14, {}, {}},
        GetOopCase{"CharacterBeyond16Bits", -1, kFieldBefore, {2, 65 + 65536}, 65 * 32 + 14, 65 * 32 + 14, {}, {}},
        GetOopCase{"CharacterMinusOne", -1, kFieldBefore, {2, -1}, 65535 * 32 + 14, 65535 * 32 + 14, {}, {}},
        // The client library is asked for every integer, with the low 32 bits only.
        GetOopCase{"IntegerBeyond32Bits", -1, kFieldBefore, {3, (1LL << 32) + 5}, 23, 23, {}, {"ZafOopOfInt(5)"}},
        GetOopCase{"NegativeInteger", -1, kFieldBefore, {3, -1}, 0xFFFFFFFFLL, 0xFFFFFFFFLL, {}, {"ZafOopOfInt(-1)"}},
        GetOopCase{"Double", -1, kFieldBefore, {4, 0, 0, 0, 1.5}, kMade, kMade, {}, {"ZafOopOfDouble(1.5)"}},
        GetOopCase{"String",
                   -1,
                   kFieldBefore,
                   {7, 0, 0, 0, 0, u"hi"},
                   kMade,
                   kMade,
                   {},
                   {"ZafNewObject(1169)", "ZafWriteBytes(10, new, 1, 2 pinned: 68 69)"}},
        GetOopCase{"EmptyString",
                   -1,
                   kFieldBefore,
                   {7, 0, 0, 0, 0, u""},
                   kMade,
                   kMade,
                   {},
                   {"ZafNewObject(1169)", "ZafWriteBytes(10, new, 1, 0 pinned:)"}},
        GetOopCase{"ModifiedUtf8String",
                   -1,
                   kFieldBefore,
                   {7, 0, 0, 0, 0, std::u16string(1, u'\0')},
                   kMade,
                   kMade,
                   {},
                   {"ZafNewObject(1169)", "ZafWriteBytes(10, new, 1, 2 pinned: c0 80)"}},
        GetOopCase{"DoubleByteString",
                   -1,
                   kFieldBefore,
                   {8, 0, 0, 0, 0, u"a\u20ac"},
                   kMade,
                   kMade,
                   {},
                   {"ZafNewObject(1553)", "ZafWriteBytes(10, new, 1, 4 pinned: 61 00 ac 20)"}},
        // Only the low 32 bits of the milliseconds reach the client library; the trace shows all.
        GetOopCase{"Calendar",
                   -1,
                   kFieldBefore,
                   {9, (1LL << 32) + 7, 2024, 3},
                   kMade,
                   kMade,
                   {"[DEBUGC]     CALENDAR: yr 2024 day 3 ms 4294967303"},
                   {"ZafNewCalendar(1857, 2024, 3, 7, 10)"}},
        GetOopCase{"BytesNotAccepted", -1, kFieldBefore, {5, 7}, 0, kFieldBefore, kLogicError, {}},
        GetOopCase{"OopsNotAccepted", -1, kFieldBefore, {6, 7}, 0, kFieldBefore, kLogicError, {}},
        GetOopCase{"CodeTenNotAccepted", -1, kFieldBefore, {10, 7}, 0, kFieldBefore, kLogicError, {}},
        GetOopCase{"CodeMinusTwoNotAccepted", -1, kFieldBefore, {-2, 7}, 0, kFieldBefore, kLogicError, {}},
        GetOopCase{"NoneGivesNoReference", -1, kFieldBefore, {-1, 7}, 0, kFieldBefore, {}, {}},
        // Any objType but -1: the low 32 bits of the oop field, whatever the value says.
        GetOopCase{"ReferenceReport", 0, 0x100000025LL, {3, 9}, 0x25, 0x100000025LL, {}, {}},
        GetOopCase{"ImmediateReport", 3, 38, {7, 0, 0, 0, 0, u"unused"}, 38, 38, {}, {}},
        GetOopCase{"FurtherFormatReport", 7, 0x80000001LL, {0}, 0x80000001LL, 0x80000001LL, {}, {}},
        GetOopCase{"ValueOverwritesTheOldReference", -1, kFieldBefore, {3, 7}, 31, 31, {}, {"ZafOopOfInt(7)"}}),
    CaseName());

TEST(GetOopReference, DoesNotNoticeAPendingError) {
    startSession();
    zafStandInRaise(4600, "earlier", 0, nullptr);
    OopType oop = 0;
    jobject exc = newException();
    EXPECT_EQ(runGetOop(referenceReport(1169), &oop, exc), 0);
    EXPECT_EQ(oop, 1169u);
    EXPECT_EQ(readException(exc).number, 0);
    EXPECT_EQ(takeClientError(), std::make_pair(4600, std::string("earlier")));
}

TEST(GetOopString, MadeObjectHoldsTheBytesOfTheString) {
    startSession();
    OopType oop = 0;
    ASSERT_EQ(runGetOop(valueReport({7, 0, 0, 0, 0, u"caf\u00e9"}), &oop, newException()), 0);
    std::string bytes;
    ASSERT_TRUE(zafdb::stringBytes(oop, &bytes));
    EXPECT_EQ(bytes, "caf\xc3\xa9");
    EXPECT_EQ(zafdb::classOf(oop), 1169u);
}

}  // namespace
