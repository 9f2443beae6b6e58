// How the report conversions fail: pending errors where they are checked, their own logic
// errors, refused arguments, Java arrays that cannot be made, and answers of the client
// library that could otherwise reach past a buffer.
#include <gtest/gtest.h>

#include <limits>

#include "report_helpers.h"

using namespace harness;
using namespace report_helpers;

namespace {

// A number of the tests' own, apart from the 4020 and 4023 that the client library raises in the
// cases below, so a record holding 4600 can come from raiseEarlier alone.
constexpr int kEarlier = 4600;
const ExceptionRecord kEarlierError = {kEarlier, "earlier", 3613, 10, false, 0, {}};
const std::vector<std::string> kEarlierBlock = errorBlockLines(kEarlier, "earlier", 3613, 10, 0, {});

// Leaves the error pending in the client library instead of reporting it, so what a test then sees
// depends on which step of the call under test checks first.
void raiseEarlier() {
    zafStandInRaise(kEarlier, "earlier", 0, nullptr);
}

// Error pending when getOop converts: which values are in place when the check fails.
struct PendingCase {
    const char* name;
    Value value;
    bool written;  // the reference is in the report (and the caller's variable) all the same
};

// Runs getOop through runGetOop because the natives stop at entry when an error is pending, as
// ReportEntry shows, and would not reach the conversion.
class GetOopPending : public testing::TestWithParam<PendingCase> {};

TEST_P(GetOopPending, FailsWithTheErrorAfterOrBeforeTheWrite) {
    startSession(kReportTrace);
    jobject report = valueReport(GetParam().value);
    // 12345 and 777 are marks. On an early failure the report must still hold 12345 while the
    // caller's variable has gone from 777 to 0, so getOop clears the variable but leaves the
    // report alone.
    setLongField(report, "oop", 12345);
    jobject exc = newException();
    OopType oop = 777;
    raiseEarlier();
    TraceCapture trace;
    EXPECT_EQ(runGetOop(report, &oop, exc), -1);
    // A calendar writes its debug line before the check, so the line appears even though the call
    // fails. The case gives the type alone, hence zeros for year, day and milliseconds.
    std::vector<std::string> expected =
        GetParam().value.valueType == 9 ? debug({"    CALENDAR: yr 0 day 0 ms 0"}) : std::vector<std::string>{};
    EXPECT_EQ(trace.lines(), concat({expected, kEarlierBlock, debug({"    Session: 1", "    Returning: -1"})}));
    EXPECT_EQ(readException(exc), kEarlierError);
    if (GetParam().written) {
        EXPECT_NE(oop, 0u);
        EXPECT_EQ(longField(report, "oop"), static_cast<jlong>(oop));
    } else {
        EXPECT_EQ(oop, 0u);
        EXPECT_EQ(longField(report, "oop"), 12345);
    }
}

// The braces fill Value in the order type, long, int1, int2, double, text: {2, 66} is a Character
// with valueLong 66, and {4, 0, 0, 0, 3.0} a Double. The cases marked false are those where the
// check comes before the reference is written.
INSTANTIATE_TEST_SUITE_P(Values, GetOopPending,
                         testing::Values(PendingCase{"Boolean", {1, 1}, true}, PendingCase{"Character", {2, 66}, true},
                                         PendingCase{"Integer", {3, 1}, true},
                                         PendingCase{"Double", {4, 0, 0, 0, 3.0}, true},
                                         PendingCase{"String", {7, 0, 0, 0, 0, u"dropped"}, false},
                                         PendingCase{"DoubleByteString", {8, 0, 0, 0, 0, u"dropped"}, false},
                                         PendingCase{"Calendar", {9}, false}),
                         CaseName());

// Pins the exact reference: valueLong 0 as a Boolean gives 6, which must stand in both the report
// and the variable although the answer is -1.
TEST(GetOopPending, BooleanKeepsItsReferenceInTheReport) {
    startSession(kReportStart);
    jobject report = valueReport({1, 0});
    jobject exc = newException();
    OopType oop = 0;
    raiseEarlier();
    EXPECT_EQ(runGetOop(report, &oop, exc), -1);
    EXPECT_EQ(longField(report, "oop"), 6);
    EXPECT_EQ(oop, 6u);
}

// Refused before anything is made.
struct RefusalCase {
    const char* name;
    jint (*call)(jobject exc);
    // Element 0 is the error text itself, from which the test builds the generic error's lines and
    // the expected record. What follows it are the lines expected after those, so the list must
    // not be empty.
    std::vector<std::string> trace;  // after the generic error's own lines
};

// Nothing sets this back to 0, so an object made in one case would also fail the cases that run
// after it in the same process.
int gNewObjects = 0;
// Counts and then passes the call on, so a value that is not refused goes through as usual and is
// caught by the count.
OopType countNewObject(OopType cls) {
    ++gNewObjects;
    return original().ZafNewObject(cls);
}

jint setupNull(jobject exc) {
    return setup(nullptr, exc);
}
// A Value of type 7 alone has no text, so valueReport never sets valueString and the field stays a
// Java null. The Double Byte String case below does the same with type 8.
jint setupNullString(jobject exc) {
    return setup(valueReport({7}), exc);
}
jint setupNullDoubleByteString(jobject exc) {
    return setup(valueReport({8}), exc);
}
jint fillNull(jobject exc) {
    return runFillReport(1169, nullptr, exc, true);
}
// The variable is a proper one, so the null report is the one thing there is to refuse.
jint getOopNull(jobject exc) {
    OopType oop = 5;
    return runGetOop(nullptr, &oop, exc);
}

// A two-byte string of `units` UTF-16 units, as GetStringLength answers while the call runs:
// one that long would need gigabytes. Its bytes (two a unit) overflow the client library's
// 32-bit count from 2^30 units on.
jsize gUnits = 0;
// Runs setup with a copy of the JNI function table in which GetStringLength alone is replaced. The
// real string has two units, and the report is built before the swap so that making it uses the
// true functions.
jint setupDoubleByteStringOf(jsize units, jobject exc) {
    jobject report = valueReport(textValue(VT_DBSTRING, u"ab"));
    JNIEnv* e = jni();
    const JNINativeInterface_* saved = e->functions;
    JNINativeInterface_ longStrings = *saved;
    // The length goes through a global because a lambda that captures something cannot become the
    // plain function pointer the table needs.
    gUnits = units;
    longStrings.GetStringLength = [](JNIEnv*, jstring) { return gUnits; };
    e->functions = &longStrings;
    const jint code = setup(report, exc);
    // Must happen before the return: longStrings is a local, and the environment would otherwise
    // keep pointing at a table that is gone.
    e->functions = saved;
    return code;
}
// The smallest length that is too long: 2^30 units take 2147483648 bytes, one more than the
// 2147483647 a signed 32-bit count holds.
jint setupDoubleByteStringOf2To30Units(jobject exc) {
    return setupDoubleByteStringOf(jsize{1} << 30, exc);
}
// 2147483647 units take 4294967294 bytes. Cut to 32 bits that reads as -2, so a check made after
// the narrowing would miss it, and the size has to be compared in a wider type.
jint setupDoubleByteStringOfMostUnits(jobject exc) {
    return setupDoubleByteStringOf(std::numeric_limits<jsize>::max(), exc);
}

class Refusals : public testing::TestWithParam<RefusalCase> {};

// Checks a refusal from three sides: the trace, the exception record, and that ZafNewObject was
// not called.
TEST_P(Refusals, AnswerAGenericErrorOfTheirOwn) {
    startSession(kReportTrace);
    table().ZafNewObject = countNewObject;
    jobject exc = newException();
    TraceCapture trace;
    EXPECT_EQ(GetParam().call(exc), -1);
    const std::string text = GetParam().trace[0];
    std::vector<std::string> rest(GetParam().trace.begin() + 1, GetParam().trace.end());
    EXPECT_EQ(trace.lines(), concat({genericErrorLines(text), debug({"    Generic Error return: " + text}), rest}));
    EXPECT_EQ(readException(exc), genericError(text));
    EXPECT_EQ(gNewObjects, 0);
}

const std::vector<std::string> kReturnOnce = debug({"    Returning: -1"});
// Two lines when the refusal comes from a conversion inside _setup: the conversion writes its own,
// then _setup writes another. A conversion called directly, or _setup refusing by itself, writes
// one.
const std::vector<std::string> kReturnTwice = debug({"    Returning: -1", "    Returning: -1"});

INSTANTIATE_TEST_SUITE_P(
    Mends, Refusals,
    testing::Values(
        RefusalCase{"NullReportToSetup", setupNull, concat({{"setup(): report is null"}, kReturnOnce})},
        RefusalCase{"NullStringValue", setupNullString, concat({{"getOop(): valueString is null"}, kReturnTwice})},
        RefusalCase{"NullDoubleByteStringValue", setupNullDoubleByteString,
                    concat({{"getOop(): valueString is null"}, kReturnTwice})},
        RefusalCase{"NullReportToFillReport", fillNull, concat({{"fillReport(): report is null"}, kReturnOnce})},
        RefusalCase{"NullReportToGetOop", getOopNull, concat({{"getOop(): report is null"}, kReturnOnce})},
        RefusalCase{"DoubleByteStringOf2To30Units", setupDoubleByteStringOf2To30Units,
                    concat({{"getOop(): valueString is longer than 2147483647 bytes"}, kReturnTwice})},
        RefusalCase{"DoubleByteStringOfMostUnits", setupDoubleByteStringOfMostUnits,
                    concat({{"getOop(): valueString is longer than 2147483647 bytes"}, kReturnTwice})}),
    CaseName());

// _setup of a reference that fails to be described: the trace of the failure, then _setup's
// own "Returning" line.
struct DescribeFailureCase {
    const char* name;
    jlong oop;
    // The whole trace, unlike in RefusalCase, where the first element is the error text.
    std::vector<std::string> trace;
    ExceptionRecord error;
};

class SetupFailure : public testing::TestWithParam<DescribeFailureCase> {};

// The report names a reference, so nothing is made. The failure comes while that reference is
// described, after it was written back and before the value fields are touched.
TEST_P(SetupFailure, AnswersItsTextAndKeepsTheReferenceWritten) {
    startSession(kReportTrace);
    jobject report = referenceReport(static_cast<OopType>(GetParam().oop));
    // 42 is none of the value types, which run from -1 to 9, so finding it afterwards proves that
    // valueType was not written.
    setByteField(report, "valueType", 42);
    jobject exc = newException();
    TraceCapture trace;
    EXPECT_EQ(setup(report, exc), -1);
    EXPECT_EQ(trace.lines(), GetParam().trace);
    EXPECT_EQ(readException(exc), GetParam().error);
    EXPECT_EQ(longField(report, "oop"), GetParam().oop);
    EXPECT_EQ(byteField(report, "valueType"), 42);
}

std::vector<std::string> genericFailure(const std::string& text) {
    return concat({genericErrorLines(text), debug({"    Generic Error return: " + text}), kReturnTwice});
}

// 18 is binary 10010 and 42 is 101010: bit value 2 is set and bit value 1 is not, while a small
// integer ends in 11. 4097 has bit value 2 clear, so it passes for a heap reference and fails
// later, with the client library's own error.
INSTANTIATE_TEST_SUITE_P(
    References, SetupFailure,
    testing::Values(
        // Bit value 2 set, but neither nil, boolean, character nor small integer.
        DescribeFailureCase{"ImmediateEighteen", 18, genericFailure("Logic error:  Bad object type"),
                            genericError("Logic error:  Bad object type")},
        DescribeFailureCase{"ImmediateFortyTwo", 42, genericFailure("Logic error:  Bad object type"),
                            genericError("Logic error:  Bad object type")},
        // A heap reference that names nothing is refused by the keep.
        DescribeFailureCase{
            "DanglingHeapReference",
            4097,
            concat({errorBlockLines(4020, "reference names no object: ZafKeepOops: 4097 at position 1", 3613, 10, 0,
                                    {}),
                    debug({"    Session: 1"}), kReturnTwice}),
            {4020, "reference names no object: ZafKeepOops: 4097 at position 1", 3613, 10, false, 0, {}}}),
    CaseName());

// The object type is written before the immediate is told apart further, so a refused 42 still
// leaves 3 in the report.
TEST(SetupFailure, BadImmediateHasItsObjectTypeWritten) {
    startSession(kReportStart);
    jobject report = referenceReport(42);
    EXPECT_EQ(setup(report, newException()), -1);
    EXPECT_EQ(byteField(report, "objType"), 3);
}

// 3 is the object type that immediates get, and here a heap object claims it. The refusal comes
// later than for a bad immediate: class, history and sizes are already written, and the value
// fields alone are missing.
TEST(SetupFailure, HeapObjectOfTheImmediateFormatIsRefusedAfterItsDescription) {
    startSession(kReportTrace);
    const OopType oop = make({.format = 3, .indexed = {7}});
    jobject report = referenceReport(oop);
    setByteField(report, "valueType", 42);
    jobject exc = newException();
    TraceCapture trace;
    EXPECT_EQ(setup(report, exc), -1);
    const std::string prefix = "[ INFO ] Set oop " + std::to_string(oop);
    // The history's number is taken from the report that setup has filled, so these lines can be
    // put together only after the call.
    const std::vector<std::string> info = {
        prefix + " class to 1045",
        prefix + " class history to " + std::to_string(longField(report, "classHistoryOop"))};
    EXPECT_EQ(trace.lines(), concat({info, genericFailure("Logic error:  Special oop processing")}));
    EXPECT_EQ(readException(exc), genericError("Logic error:  Special oop processing"));
    Description expected = heapDescription(oop);
    EXPECT_EQ(expected.objType, 3);
    expected.valueType = 42;
    EXPECT_EQ(describe(report), expected);
}

// ZafFetchObjInfo answering 0, with or without an error pending.
bool gFetchRaises = false;
// Answers 0 and leaves info, buffer and count as they were, so a caller must look at the answer
// before it uses any of them.
int fetchFails(OopType, int, int32_t, ZafObjInfo*, void*, int32_t*) {
    if (gFetchRaises) raiseEarlier();
    return 0;
}

// With both signs of failure present, the pending error is the one reported and the generic text
// of the next test does not appear.
TEST(SetupFailure, FetchAnsweringZeroWithAnErrorPendingReportsThatError) {
    startSession(kReportTrace);
    table().ZafFetchObjInfo = fetchFails;
    gFetchRaises = true;
    jobject report = referenceReport(1169);
    jobject exc = newException();
    TraceCapture trace;
    EXPECT_EQ(setup(report, exc), -1);
    EXPECT_EQ(trace.lines(), concat({kEarlierBlock, debug({"    Session: 1"}), kReturnTwice}));
    EXPECT_EQ(readException(exc), kEarlierError);
    EXPECT_EQ(longField(report, "classOop"), 0);
}

TEST(SetupFailure, FetchAnsweringZeroWithoutAnErrorIsAGenericError) {
    startSession(kReportTrace);
    // Needs gFetchRaises still at its first value, false, and so a process in which the test above
    // has not set it.
    table().ZafFetchObjInfo = fetchFails;
    jobject report = referenceReport(1169);
    jobject exc = newException();
    TraceCapture trace;
    EXPECT_EQ(setup(report, exc), -1);
    EXPECT_EQ(trace.lines(), genericFailure("Failure in ZafFetchObjInfo() call"));
    EXPECT_EQ(readException(exc), genericError("Failure in ZafFetchObjInfo() call"));
    EXPECT_EQ(longField(report, "oop"), 1169);
    EXPECT_EQ(longField(report, "classOop"), 0);
}

// 7 * 4 + 3 is 31, the small integer 7. The check falls between the object type and the decoded
// value, so 42 and 99 must survive while oop and objType are new.
TEST(FillReportPending, SmallIntegerLeavesOnlyReferenceAndObjectType) {
    startSession(kReportStart);
    jobject report = newReport();
    setByteField(report, "valueType", 42);
    setLongField(report, "valueLong", 99);
    jobject exc = newException();
    raiseEarlier();
    EXPECT_EQ(runFillReport(7 * 4 + 3, report, exc, true), -1);
    EXPECT_EQ(readException(exc), kEarlierError);
    EXPECT_EQ(longField(report, "oop"), 31);
    EXPECT_EQ(byteField(report, "objType"), 3);
    EXPECT_EQ(byteField(report, "valueType"), 42);
    EXPECT_EQ(longField(report, "valueLong"), 99);
}

// The conversion answers 0 and the error is still there to be taken afterwards, which shows that
// no check on this path consumed it. It is raised anew for each reference.
TEST(FillReportPending, BooleanAndCharacterRunNoCheck) {
    startSession(kReportStart);
    for (OopType oop : {OopType{38}, OopType{66 * 32 + 14}, OopType{10}}) {
        raiseEarlier();
        EXPECT_EQ(runFillReport(oop, newReport(), newException(), true), 0) << oop;
        EXPECT_EQ(takeClientError().first, kEarlier);
    }
}

// An error left by the decoding calls is found by the check at the end, after every write.
double doubleOfRaises(OopType oop) {
    raiseEarlier();
    return original().ZafDoubleOf(oop);
}

// Unlike the small integer above, an error that arises during decoding does not hold back the
// writes: valueType 4 and 6.25 are in the report although the answer is -1.
TEST(SetupFailure, ErrorLeftByTheDecodingIsFoundAtTheEnd) {
    startSession(kReportStart);
    table().ZafDoubleOf = doubleOfRaises;
    jobject report = valueReport({4, 0, 0, 0, 6.25});
    jobject exc = newException();
    EXPECT_EQ(setup(report, exc), -1);
    EXPECT_EQ(readException(exc), kEarlierError);
    EXPECT_EQ(byteField(report, "valueType"), 4);
    EXPECT_EQ(doubleField(report, "valueDouble"), 6.25);
}

// The class history's read: an error it leaves is taken and dropped.
OopType readSlotRaises(OopType oop, int32_t index) {
    raiseEarlier();
    return original().ZafReadSlot(oop, index) == 0 ? 0 : 10;
}

// The history read's answer is used in spite of its error, and the last line checks that the error
// was taken away and does not wait for the next call.
TEST(Setup, ErrorOfTheHistoryReadIsDropped) {
    startSession(kReportStart);
    table().ZafReadSlot = readSlotRaises;
    jobject report = referenceReport(1169);
    jobject exc = newException();
    EXPECT_EQ(setup(report, exc), 0);
    EXPECT_EQ(longField(report, "classHistoryOop"), 10);
    EXPECT_EQ(readException(exc).number, 0);
    EXPECT_EQ(takeClientError(), std::make_pair(0, std::string()));
}

// Java arrays that cannot be made: -2 after the description, exc untouched, and the JVM's
// OutOfMemoryError reaches the caller.
struct AllocationCase {
    const char* name;
    Value value;
    // The field that would have held the array, and must still be null afterwards.
    const char* arrayField;
    std::vector<std::string> trace;  // what getOop writes first
};

class SetupAllocation : public testing::TestWithParam<AllocationCase> {};

TEST_P(SetupAllocation, FailsWithMinusTwo) {
    startSession(kReportTrace);
    jobject report = valueReport(GetParam().value);
    jobject exc = newException();
    jint result;
    std::vector<std::string> lines;
    {
        // Lives in a block of its own so that the report and exception are made before array
        // creation starts to fail, and the checks read their fields after it works again.
        FailingJni failing(FailingJni::Arrays);
        TraceCapture trace;
        result = setup(report, exc);
        lines = trace.lines();
    }
    EXPECT_EQ(result, -2);
    EXPECT_EQ(lastThrown, "java.lang.OutOfMemoryError");
    // The object itself was made and its reference written before the array failed, so the
    // expected description can be looked up in the store by that reference.
    const OopType oop = static_cast<OopType>(longField(report, "oop"));
    const std::string prefix = "[ INFO ] Set oop " + std::to_string(oop);
    EXPECT_EQ(lines, concat({GetParam().trace,
                             {prefix + " class to " + std::to_string(longField(report, "classOop")),
                              prefix + " class history to " + std::to_string(longField(report, "classHistoryOop"))},
                             debug({"    Allocation Error return", "    Returning: -2", "    Returning: -2"})}));
    EXPECT_EQ(readException(exc).number, 0);
    // Scalars are written before the array is asked for, so they are expected as given. valueInt2
    // and valueDouble are not copied here because both cases leave them 0; a case that sets them
    // needs them added.
    Description expected = heapDescription(oop);
    expected.valueType = GetParam().value.valueType;
    expected.valueLong = GetParam().value.valueLong;
    expected.valueInt1 = GetParam().value.valueInt1;
    EXPECT_EQ(describe(report), expected);
    EXPECT_TRUE(isNullField(report, GetParam().arrayField));
}

// For {9, 5, 1999} the year comes from valueInt1, the day from valueInt2 and the milliseconds from
// valueLong, hence "yr 1999 day 0 ms 5".
INSTANTIATE_TEST_SUITE_P(
    Arrays, SetupAllocation,
    testing::Values(AllocationCase{"ByteArray", {7, 0, 0, 0, 0, u"no room"}, "valueBytes", {}},
                    AllocationCase{
                        "LongArray", {9, 5, 1999}, "valueLongs", debug({"    CALENDAR: yr 1999 day 0 ms 5"})}),
    CaseName());

// Answers of the client library that do not fit: every array stays within the preload limit
// and never below 0 elements.
struct OddInfo {
    const char* name;
    uint8_t format;
    int32_t namedSize;
    int32_t objSize;
    // What the report must show: objSize less namedSize, even when negative. For 10 and 100 that
    // is -90.
    jlong indexedSize;
    // Elements expected in the array: bytes for format 1, references otherwise. The 16-byte
    // preload allows 16 of the first or 4 of the second.
    size_t preloaded;
};

OddInfo gOdd;
// Lets the real call fill the buffer and count, then overwrites the sizes, so info claims
// something the buffer does not hold.
int fetchOdd(OopType oop, int flag, int32_t limit, ZafObjInfo* info, void* buffer, int32_t* count) {
    const int answer = original().ZafFetchObjInfo(oop, flag, limit, info, buffer, count);
    info->namedSize = gOdd.namedSize;
    info->objSize = gOdd.objSize;
    // The format sits in the top three bits of the 16: format 1 becomes 8192.
    info->bits = static_cast<uint16_t>(gOdd.format << 13);
    return answer;
}

class SetupOddSizes : public testing::TestWithParam<OddInfo> {};

// Odd sizes are no error: setup answers 0 and reports them as they came, and just the array's
// length is held within bounds. The 64-byte string is longer than the preload, so 16 real bytes
// are there to copy.
TEST_P(SetupOddSizes, StayWithinThePreload) {
    startSession(kReportStart);
    gOdd = GetParam();
    table().ZafFetchObjInfo = fetchOdd;
    jobject report = referenceReport(newString(std::string(64, 'z')));
    ASSERT_EQ(setup(report, newException()), 0);
    EXPECT_EQ(intField(report, "namedSize"), GetParam().namedSize);
    EXPECT_EQ(longField(report, "indexedSize"), GetParam().indexedSize);
    const size_t got =
        GetParam().format == 1 ? bytesField(report, "valueBytes").size() : longsField(report, "valueLongs").size();
    EXPECT_EQ(got, GetParam().preloaded);
}

// In ExtremeSizes, 2147483647 less -2147483648 is 4294967295, which a 32-bit subtraction would
// turn into -1 and so into an empty array instead of 16 bytes.
INSTANTIATE_TEST_SUITE_P(Mends, SetupOddSizes,
                         testing::Values(OddInfo{"NegativeByteSize", 1, 0, -5, -5, 0},
                                         OddInfo{"HugeByteSize", 1, 0, 1 << 30, 1 << 30, 16},
                                         OddInfo{"NamedBeyondTheTotal", 1, 100, 10, -90, 0},
                                         // Computed wide: no overflow of 32 bits.
                                         OddInfo{"ExtremeSizes", 1, INT32_MIN, INT32_MAX, 4294967295LL, 16},
                                         OddInfo{"NegativeReferenceCount", 0, 0, -1, -1, 0},
                                         OddInfo{"HugeReferenceCount", 0, 0, INT32_MAX, INT32_MAX, 4}),
                         CaseName());

// A calendar whose preload brought fewer than its three fields: the others are read from the
// object, never from what longBuffer held before.
int32_t gCalendarSize = 0;
// Lowers the total size and nothing else, so the object still has its three fields when they are
// read one by one.
int fetchShortCalendar(OopType oop, int flag, int32_t limit, ZafObjInfo* info, void* buffer, int32_t* count) {
    const int answer = original().ZafFetchObjInfo(oop, flag, limit, info, buffer, count);
    info->objSize = gCalendarSize;
    return answer;
}

class ShortCalendar : public testing::TestWithParam<int32_t> {};

// The first setup makes the calendar with the real fetch. The second describes it by reference
// alone, in a new report, so its value fields can come from nowhere but the object.
TEST_P(ShortCalendar, ReadsTheFieldsThePreloadDidNotBring) {
    startSession(kReportStart);
    jobject report = valueReport({9, 86399999, 1970, 365});
    ASSERT_EQ(setup(report, newException()), 0);
    gCalendarSize = GetParam();
    table().ZafFetchObjInfo = fetchShortCalendar;
    // 4 * 4 + 3 is 19, the small integer 4. A field taken from the old buffer would read 4 instead
    // of 1970, 365 or 86399999. Four entries fill the whole 16-byte preload.
    for (int i = 0; i < 4; ++i) bridgeState.longBuffer[i] = 4 * 4 + 3;  // what an earlier call left: 4
    jobject again = referenceReport(static_cast<OopType>(longField(report, "oop")));
    ASSERT_EQ(setup(again, newException()), 0);
    // The array keeps the short length even though the separate fields were completed.
    EXPECT_EQ(longsField(again, "valueLongs").size(), static_cast<size_t>(GetParam()));
    EXPECT_EQ(intField(again, "valueInt1"), 1970);
    EXPECT_EQ(intField(again, "valueInt2"), 365);
    EXPECT_EQ(longField(again, "valueLong"), 86399999);
}

// The sizes below the three fields a calendar needs, so that none, one or two of them come from
// the preload.
INSTANTIATE_TEST_SUITE_P(Mends, ShortCalendar, testing::Values(0, 1, 2));

// The object has one named slot, 2000 * 4 + 3, so the year is found and the next read fails. Year
// and value type stay in the report beside the error.
TEST(ShortCalendar, WithoutTheFieldsAtAllFailsWithTheClientLibrarysError) {
    startSession(kReportStart);
    jobject report = referenceReport(make({.cls = 1857, .named = {2000 * 4 + 3}}));
    jobject exc = newException();
    EXPECT_EQ(setup(report, exc), -1);
    EXPECT_EQ(readException(exc).number, 4023);
    EXPECT_EQ(intField(report, "valueInt1"), 2000);
    EXPECT_EQ(byteField(report, "valueType"), 9);
}

}  // namespace

namespace {

// The call frame of both natives: refused before start-up, and stopped by an error pending
// at entry before any conversion.
struct EntryCase {
    const char* name;
    jint (*call)(jobject report, jobject exc);
    std::vector<std::string> entry;  // the native's entry line
};

jint setupEntry(jobject report, jobject exc) {
    return setup(report, exc);
}
// Passes a good class reference, so that the report and the state of the session are what the test
// varies.
jint kindEntry(jobject report, jobject exc) {
    return isKindOf(report, referenceReport(1169), exc);
}

class ReportEntry : public testing::TestWithParam<EntryCase> {};

// Starts no session, so it needs a library not yet initialized. The report carries a text that
// would have to be made into an object; oop still 0 shows it was not.
TEST_P(ReportEntry, BeforeStartupIsRefused) {
    jobject report = valueReport({7, 0, 0, 0, 0, u"never"});
    jobject exc = newException();
    EXPECT_EQ(GetParam().call(report, exc), -1);
    EXPECT_EQ(readException(exc), genericError("ZAF: Not initialized"));
    EXPECT_EQ(longField(report, "oop"), 0);
}

// The native's own entry check takes the error, so there is one "Returning" line and none from a
// conversion. The entry line comes before it, as the debug line is written first.
TEST_P(ReportEntry, ErrorPendingAtEntryStopsBeforeTheReportIsRead) {
    startSession(kReportTrace);
    jobject report = valueReport({7, 0, 0, 0, 0, u"never"});
    jobject exc = newException();
    raiseEarlier();
    TraceCapture trace;
    EXPECT_EQ(GetParam().call(report, exc), -1);
    EXPECT_EQ(trace.lines(), concat({GetParam().entry, kEarlierBlock, debug({"    Session: 1", "    Returning: -1"})}));
    EXPECT_EQ(readException(exc), kEarlierError);
    EXPECT_EQ(longField(report, "oop"), 0);
}

// _setup writes no entry line, so its list is empty; in "isKindOf: 1" the number is the session.
INSTANTIATE_TEST_SUITE_P(Natives, ReportEntry,
                         testing::Values(EntryCase{"Setup", setupEntry, {}},
                                         EntryCase{"IsKindOf", kindEntry, debug({"isKindOf: 1"})}),
                         CaseName());

}  // namespace
