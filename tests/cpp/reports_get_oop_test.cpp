// getOop: which reference a report yields, what it asks of the client library, and what it
// writes back, for every value type and the edges of each.
#include <gtest/gtest.h>

#include <algorithm>
#include <regex>

#include "report_helpers.h"

using namespace harness;
using namespace report_helpers;

namespace {

// How the bytes reached ZafWriteBytes, call by call: "pinned" when they are the pinned
// characters themselves, "copied" otherwise.
std::vector<std::string> gHandedOver;
void watchWriteBytes(OopType nil, OopType oop, int32_t index, const void* bytes, int32_t count) {
    const PinnedStringTable& pins = bridgeState.pinned;
    gHandedOver.push_back(pins.pinnedCount == 1 && pins.chars[0] == bytes ? "pinned" : "copied");
    original().ZafWriteBytes(nil, oop, index, bytes, count);
}

// The log with the reference that was made written "new".
std::vector<std::string> withMadeAsNew(std::vector<std::string> lines, OopType made) {
    const std::regex reference("\\b" + std::to_string(made) + "\\b");
    for (std::string& line : lines) line = std::regex_replace(line, reference, "new");
    return lines;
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
    std::vector<std::string> calls;  // "new" stands for the reference made
};

class GetOop : public testing::TestWithParam<GetOopCase> {};

TEST_P(GetOop, YieldsItsReference) {
    startSession(kReportTrace);
    table().ZafWriteBytes = watchWriteBytes;
    const GetOopCase& c = GetParam();
    jobject report = valueReport(c.value);
    setByteField(report, "objType", c.objType);
    setLongField(report, "oop", c.oopField);
    jobject exc = newException();
    OopType oop = 777;  // whatever the caller held: getOop starts from 0
    TraceCapture trace;
    CallLog log;
    EXPECT_EQ(runGetOop(report, &oop, exc), 0);
    EXPECT_EQ(trace.lines(), c.trace);
    const OopType made = static_cast<OopType>(longField(report, "oop"));
    const std::vector<std::string> calls = log.lines();
    EXPECT_EQ(c.oop == kMade ? withMadeAsNew(calls, made) : calls, c.calls);
    // A string's characters are handed over as they lie pinned, never copied.
    const auto writes = std::count_if(c.calls.begin(), c.calls.end(),
                                      [](const std::string& call) { return call.rfind("ZafWriteBytes", 0) == 0; });
    EXPECT_EQ(gHandedOver, std::vector<std::string>(static_cast<size_t>(writes), "pinned"));
    EXPECT_EQ(static_cast<jlong>(oop), c.oop == kMade ? static_cast<jlong>(made) : c.oop);
    EXPECT_EQ(longField(report, "oop"), c.field == kMade ? static_cast<jlong>(made) : c.field);
    EXPECT_EQ(readException(exc).number, 0);
}

const std::vector<std::string> kLogicError = {"[DEBUGC]     getOop(): Logic error in case statement"};

// A string made and written: both steps checked.
std::vector<std::string> stringCalls(OopType cls, const std::string& written) {
    return {"ZafNewObject(" + std::to_string(cls) + ") = new", kNoError, "ZafWriteBytes(10, new, 1, " + written + ")",
            kNoError};
}

INSTANTIATE_TEST_SUITE_P(
    Values, GetOop,
    testing::Values(
        GetOopCase{"Nil", -1, kFieldBefore, {0, 99}, 10, 10, {}, {}},
        // Booleans and characters are encoded here, then checked.
        GetOopCase{"BooleanInTheHighWord", -1, kFieldBefore, {1, 0x100000000LL}, 38, 38, {}, {kNoError}},
        GetOopCase{"BooleanZero", -1, kFieldBefore, {1, 0}, 6, 6, {}, {kNoError}},
        GetOopCase{"Character", -1, kFieldBefore, {2, 65}, 65 * 32 + 14, 65 * 32 + 14, {}, {kNoError}},
        GetOopCase{
            "CharacterBeyond16Bits", -1, kFieldBefore, {2, 65 + 65536}, 65 * 32 + 14, 65 * 32 + 14, {}, {kNoError}},
        GetOopCase{"CharacterMinusOne", -1, kFieldBefore, {2, -1}, 65535 * 32 + 14, 65535 * 32 + 14, {}, {kNoError}},
        // The client library is asked for every integer, with the low 32 bits only.
        GetOopCase{"IntegerBeyond32Bits",
                   -1,
                   kFieldBefore,
                   {3, (1LL << 32) + 5},
                   23,
                   23,
                   {},
                   {"ZafOopOfInt(5) = 23", kNoError}},
        GetOopCase{"NegativeInteger",
                   -1,
                   kFieldBefore,
                   {3, -1},
                   0xFFFFFFFFLL,
                   0xFFFFFFFFLL,
                   {},
                   {"ZafOopOfInt(-1) = 4294967295", kNoError}},
        GetOopCase{
            "Double", -1, kFieldBefore, {4, 0, 0, 0, 1.5}, kMade, kMade, {}, {"ZafOopOfDouble(1.5) = new", kNoError}},
        GetOopCase{"String", -1, kFieldBefore, {7, 0, 0, 0, 0, u"hi"}, kMade, kMade, {}, stringCalls(1169, "'hi', 2")},
        GetOopCase{"EmptyString", -1, kFieldBefore, {7, 0, 0, 0, 0, u""}, kMade, kMade, {}, stringCalls(1169, "'', 0")},
        GetOopCase{"ModifiedUtf8String",
                   -1,
                   kFieldBefore,
                   {7, 0, 0, 0, 0, std::u16string(1, u'\0')},
                   kMade,
                   kMade,
                   {},
                   stringCalls(1169, "'\\xc0\\x80', 2")},
        GetOopCase{"DoubleByteString",
                   -1,
                   kFieldBefore,
                   {8, 0, 0, 0, 0, u"a\u20ac"},
                   kMade,
                   kMade,
                   {},
                   stringCalls(1553, "'a\\x00\\xac ', 4")},
        // Only the low 32 bits of the milliseconds reach the client library; the trace shows all.
        GetOopCase{"Calendar",
                   -1,
                   kFieldBefore,
                   {9, (1LL << 32) + 7, 2024, 3},
                   kMade,
                   kMade,
                   {"[DEBUGC]     CALENDAR: yr 2024 day 3 ms 4294967303"},
                   {"ZafNewCalendar(1857, {2024, 3, 7, 10}) = new", kNoError}},
        GetOopCase{"CalendarBeforeMidnight",
                   -1,
                   kFieldBefore,
                   {9, -1, 1969, 365},
                   kMade,
                   kMade,
                   {"[DEBUGC]     CALENDAR: yr 1969 day 365 ms -1"},
                   {"ZafNewCalendar(1857, {1969, 365, -1, 10}) = new", kNoError}},
        GetOopCase{"BytesNotAccepted", -1, kFieldBefore, {5, 7}, 0, kFieldBefore, kLogicError, {}},
        GetOopCase{"OopsNotAccepted", -1, kFieldBefore, {6, 7}, 0, kFieldBefore, kLogicError, {}},
        GetOopCase{"CodeTenNotAccepted", -1, kFieldBefore, {10, 7}, 0, kFieldBefore, kLogicError, {}},
        GetOopCase{"CodeMinusTwoNotAccepted", -1, kFieldBefore, {-2, 7}, 0, kFieldBefore, kLogicError, {}},
        GetOopCase{"NoneGivesNoReference", -1, kFieldBefore, {-1, 7}, 0, kFieldBefore, {}, {}},
        // Any objType but -1: the low 32 bits of the oop field, whatever the value says.
        GetOopCase{"ReferenceReport", 0, 0x100000025LL, {3, 9}, 0x25, 0x100000025LL, {}, {}},
        GetOopCase{"ImmediateReport", 3, 38, {7, 0, 0, 0, 0, u"unused"}, 38, 38, {}, {}},
        GetOopCase{"FurtherFormatReport", 7, 0x80000001LL, {0}, 0x80000001LL, 0x80000001LL, {}, {}},
        GetOopCase{"ObjectTypeMinusTwoReport", -2, 0x100000025LL, {3, 9}, 0x25, 0x100000025LL, {}, {}},
        GetOopCase{"ObjectTypeMinus128Report", -128, 1169, {7, 0, 0, 0, 0, u"unused"}, 1169, 1169, {}, {}},
        GetOopCase{
            "ValueOverwritesTheOldReference", -1, kFieldBefore, {3, 7}, 31, 31, {}, {"ZafOopOfInt(7) = 31", kNoError}}),
    CaseName());

TEST(GetOopReference, DoesNotNoticeAPendingError) {
    startSession(kReportStart);
    zafStandInRaise(4600, "earlier", 0, nullptr);
    OopType oop = 0;
    jobject exc = newException();
    EXPECT_EQ(runGetOop(referenceReport(1169), &oop, exc), 0);
    EXPECT_EQ(oop, 1169u);
    EXPECT_EQ(readException(exc).number, 0);
    EXPECT_EQ(takeClientError(), std::make_pair(4600, std::string("earlier")));
}

TEST(GetOopString, MadeObjectHoldsTheBytesOfTheString) {
    startSession(kReportStart);
    OopType oop = 0;
    ASSERT_EQ(runGetOop(valueReport({7, 0, 0, 0, 0, u"caf\u00e9"}), &oop, newException()), 0);
    EXPECT_EQ(object(oop), (Stored{1169, 1, {}, {}, "caf\xc3\xa9"}));
}

}  // namespace

namespace {

// A value report that still holds the reference of an earlier conversion: objType -1 says
// that its value counts, whatever its oop field says.
constexpr jlong kStaleOop = 12345;
jobject staleValueReport(int32_t value) {
    jobject report = valueReport({VT_INTEGER, value});
    setLongField(report, "oop", kStaleOop);
    return report;
}
jobjectArray reportsOf(const std::vector<jobject>& reports) {
    jobjectArray array = newObjects(static_cast<jsize>(reports.size()));
    for (size_t i = 0; i < reports.size(); ++i) jni()->SetObjectArrayElement(array, static_cast<jsize>(i), reports[i]);
    return array;
}

// The process that "(1/0) + 1" leaves suspended at its division.
OopType suspendedProcess(jint session) {
    EXPECT_EQ(
        callNative(Java_com_tesmar_tovizaf_ToviZafInterface__1executeStr, session, jstr("(1/0) + 1"), newException()),
        0);
    jobject exc = newException();
    EXPECT_EQ(callNative(Java_com_tesmar_tovizaf_ToviZafInterface__1nbEnd, session, newReport(), exc), -1);
    return static_cast<OopType>(longField(exc, "context"));
}

jint nbEnd(jint session, jobject result) {
    return callNative(Java_com_tesmar_tovizaf_ToviZafInterface__1nbEnd, session, result, newException());
}

// Every native that takes reports, handed value reports that hold a stale reference: each
// converts the value (the reference of the integer is written over the stale one) and works
// with it.
struct StaleCase {
    const char* name;
    // Calls the native with stale reports of 5 (and 3 where it takes two); answers them.
    std::vector<jobject> (*call)(jint session);
};

const StaleCase kStaleCases[] = {
    {"IsKindOf",
     [](jint session) {
         jobject object = staleValueReport(5);
         EXPECT_EQ(callNative(Java_com_tesmar_tovizaf_ToviZafInterface__1isKindOf, session, object,
                              referenceReport(classNamed("SmallInteger")), newException()),
                   1);
         return std::vector<jobject>{object};
     }},
    {"Perform",
     [](jint session) {
         jobject receiver = staleValueReport(5), arg = staleValueReport(3);
         EXPECT_EQ(callNative(Java_com_tesmar_tovizaf_ToviZafInterface__1perform, session, receiver, jstr("+"),
                              reportsOf({arg}), static_cast<jint>(1), newException()),
                   0);
         jobject result = newReport();
         EXPECT_EQ(nbEnd(session, result), 0);
         EXPECT_EQ(longField(result, "oop"), static_cast<jlong>(intOop(8)));
         return std::vector<jobject>{receiver, arg};
     }},
    {"ContinueReplacement",
     [](jint session) {
         const OopType process = suspendedProcess(session);
         jobject replacement = staleValueReport(5), result = newReport();
         EXPECT_EQ(callNative(Java_com_tesmar_tovizaf_ToviZafInterface__1continue, session, referenceReport(process),
                              static_cast<jboolean>(false), replacement, result, static_cast<jstring>(nullptr),
                              static_cast<jstring>(nullptr), newException()),
                   0);
         EXPECT_EQ(longField(result, "oop"), static_cast<jlong>(intOop(6)));
         return std::vector<jobject>{replacement};
     }},
    {"PutObjs",
     [](jint session) {
         const OopType array = newArray({kNil, kNil});
         jobject first = staleValueReport(5), second = staleValueReport(3);
         EXPECT_EQ(callNative(Java_com_tesmar_tovizaf_ToviZafInterface__1putObjs, session, referenceReport(array),
                              static_cast<jlong>(1), static_cast<jint>(2), reportsOf({first, second}), newException()),
                   0);
         EXPECT_EQ(indexed(array), (std::vector<OopType>{intOop(5), intOop(3)}));
         return std::vector<jobject>{first, second};
     }},
    {"PutNamedObjs",
     [](jint session) {
         const OopType target = make({.cls = 1857, .named = {kNil, kNil, kNil, kNil}});
         jobject first = staleValueReport(5), second = staleValueReport(3);
         EXPECT_EQ(callNative(Java_com_tesmar_tovizaf_ToviZafInterface__1putNamedObjs, session, referenceReport(target),
                              static_cast<jlong>(1), static_cast<jint>(2), reportsOf({first, second}), newException()),
                   0);
         EXPECT_EQ(named(target), (std::vector<OopType>{intOop(5), intOop(3), kNil, kNil}));
         return std::vector<jobject>{first, second};
     }},
    {"RemoveFromExportSet",
     [](jint session) {
         jobject first = staleValueReport(5), second = staleValueReport(3);
         EXPECT_EQ(callNative(Java_com_tesmar_tovizaf_ToviZafInterface__1removeFromExportSet, session,
                              reportsOf({first, second}), static_cast<jint>(2), newException()),
                   0);
         return std::vector<jobject>{first, second};
     }},
    {"ExecuteObj",
     [](jint session) {
         jobject source = staleValueReport(5);
         // An integer is no source: the execution fails, after the conversion.
         EXPECT_EQ(callNative(Java_com_tesmar_tovizaf_ToviZafInterface__1executeObj, session, source, newException()),
                   0);
         EXPECT_EQ(nbEnd(session, newReport()), -1);
         return std::vector<jobject>{source};
     }},
};

class StaleReference : public testing::TestWithParam<StaleCase> {};

TEST_P(StaleReference, AValueReportIsConvertedWhateverItsOopSays) {
    jint session = startSession(kReportStart);
    const std::vector<jobject> reports = GetParam().call(session);
    std::vector<jlong> oops;
    for (jobject report : reports) oops.push_back(longField(report, "oop"));
    const std::vector<jlong> expected = {static_cast<jlong>(intOop(5)), static_cast<jlong>(intOop(3))};
    EXPECT_EQ(oops, std::vector<jlong>(expected.begin(), expected.begin() + static_cast<long>(oops.size())));
}

INSTANTIATE_TEST_SUITE_P(GetOopReference, StaleReference, testing::ValuesIn(kStaleCases),
                         [](const testing::TestParamInfo<StaleCase>& param) { return std::string(param.param.name); });

}  // namespace
