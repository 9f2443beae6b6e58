// _getObjs/_putObjs and _getNamedObjs/_putNamedObjs through the JVM, one table of twins:
// references written from reports (values and references mixed) and read back into reports,
// counts 0 and the buffer's capacity, failures at report i, and the client library's errors.
#include <gtest/gtest.h>

#include "contents_support.h"
#include "failing_jni.h"

using namespace harness;
using namespace contents_support;

namespace {

constexpr jint kBufSize = 64;     // bufferOops 16
constexpr jlong kUntouched = 99;  // the oop field of a report nobody filled
const OopType kGone = 0x7FFF01;   // a heap reference past every object

struct Twin {
    const char* name;
    bool named;  // the named part of a calendar (4 slots), else the indexed part of an Array
    RangeCall get;
    RangeCall put;
    const char* getEntry;
    const char* putEntry;
    const char* getMissing;
    const char* putMissing;
    bool fetchedLine;
};

const Twin kTwins[] = {
    {"Indexed", false, TOVIZAF_RANGE_CALL(getObjs, jobjectArray), TOVIZAF_RANGE_CALL(putObjs, jobjectArray), "GetObjs",
     "putObjs", "Problem with GetObjectArrayElement in getObjs()", "Problem with GetObjectArrayElement in pubObjs()",
     true},
    {"Named", true, TOVIZAF_RANGE_CALL(getNamedObjs, jobjectArray), TOVIZAF_RANGE_CALL(putNamedObjs, jobjectArray),
     "getNamedObjs", "putNamedObjs", "Problem with GetObjectArrayElement in getNamedObjs()",
     "Problem with GetObjectArrayElement in putNamedObjs()", false},
};

// Names the completion lines carry: the entry names, with a lower-case first letter.
std::string completedName(const char* entry) {
    std::string name = entry;
    name[0] = static_cast<char>(std::tolower(name[0]));
    return name;
}

// A target of four references: a calendar's named slots, or an Array of four.
OopType fourReferences(const Twin& twin, const std::vector<OopType>& contents) {
    if (!twin.named) return newArray(contents);
    return make({.cls = 1857, .named = contents});
}

std::vector<OopType> part(const Twin& twin, OopType target) {
    return twin.named ? named(target) : indexed(target);
}

std::string entry(const char* name, jlong startIndex, jint count) {
    return "[DEBUGC] 1: " + std::string(name) + " start " + std::to_string(startIndex) + " num " +
           std::to_string(count);
}

std::vector<std::string> getLines(const Twin& twin, jlong startIndex, jint count, jint fetched) {
    std::vector<std::string> lines = {entry(twin.getEntry, startIndex, count)};
    if (twin.fetchedLine) lines.push_back("[DEBUGC] 1:  GetObjs oopsFetched: " + std::to_string(fetched));
    lines.push_back("[DEBUGC] " + completedName(twin.getEntry) + " completed.");
    lines.push_back("[DEBUGC]     Returning: " + std::to_string(fetched));
    return lines;
}

std::vector<std::string> failureLines(std::vector<std::string> lines, const std::string& text) {
    return concat(
        {lines, genericErrorLines(text), {"[DEBUGC]     Generic Error return: " + text, "[DEBUGC]     Returning: -1"}});
}

jobjectArray untouchedReports(jsize count) {
    std::vector<jobject> reports;
    for (jsize i = 0; i < count; ++i) {
        reports.push_back(newReport());
        setLongField(reports.back(), "oop", kUntouched);
    }
    return reportArray(reports);
}

std::vector<jlong> oopFields(jobjectArray reports) {
    std::vector<jlong> oops;
    for (jsize i = 0; i < jni()->GetArrayLength(reports); ++i) oops.push_back(longField(reportAt(reports, i), "oop"));
    return oops;
}

// What reaches the client library's write, and whether it was reached at all.
std::vector<int32_t> gWriteCounts;
void recordWrite(OopType, int32_t, const OopType*, int32_t count) {
    gWriteCounts.push_back(count);
}
void watchWrites(const Twin& twin) {
    gWriteCounts.clear();
    (twin.named ? table().ZafWriteNamedOops : table().ZafWriteOops) = recordWrite;
}

// The twin's operations, and a list of references as the call log writes one.
std::string readName(const Twin& twin) {
    return twin.named ? "ZafReadNamedOops" : "ZafReadOops";
}
std::string writeName(const Twin& twin) {
    return twin.named ? "ZafWriteNamedOops" : "ZafWriteOops";
}
std::string listed(const std::vector<OopType>& oops) {
    std::string text = "[";
    for (size_t i = 0; i < oops.size(); ++i) text += (i ? " " : "") + std::to_string(oops[i]);
    return text + "]";
}

class References : public testing::TestWithParam<Twin> {};

TEST_P(References, WrittenFromReportsAndReadBackIntoReports) {
    const Twin& twin = GetParam();
    ASSERT_EQ(startSession({.debugLevel = 2, .bufSize = kBufSize}), kSession);
    OopType target = fourReferences(twin, {kNil, kNil, kNil, kNil});
    OopType named = newString("named");
    jobject madeFromValue = valueReport(textValue(VT_STRING, u"made"));
    jobjectArray written = reportArray({referenceReport(named), valueReport({VT_NIL}), valueReport({VT_INTEGER, -5}),
                                        madeFromValue, valueReport({VT_BOOLEAN, 1})});
    jobjectArray readBack = untouchedReports(4);
    jobject putTarget = referenceReport(target), getTarget = referenceReport(target);

    TraceCapture trace;
    CallLog log;
    EXPECT_EQ(GetParam().put(kSession, putTarget, 2, 3, written, newException()), 0);
    EXPECT_EQ(GetParam().get(kSession, getTarget, 1, 4, readBack, newException()), 4);
    EXPECT_EQ(trace.lines(),
              concat({{entry(twin.putEntry, 2, 3), "[DEBUGC] " + completedName(twin.putEntry) + " completed.",
                       "[DEBUGC]     Returning: 0"},
                      getLines(twin, 1, 4, 4)}));
    const OopType minusFive = static_cast<OopType>(-5 * 4 + 3);
    // Three reports converted (only the integer asks the client library), then one write of
    // three; one read of four, whose heap reference is kept and whose integer is checked.
    const std::string t = std::to_string(target), n = std::to_string(named);
    EXPECT_EQ(log.lines(),
              concat({entryCalls(),
                      {"ZafOopOfInt(-5) = " + std::to_string(minusFive), kNoError,
                       writeName(twin) + "(" + t + ", 2, " + listed({named, kNil, minusFive}) + ", 3)", kNoError},
                      entryCalls(),
                      {readName(twin) + "(" + t + ", 1, 4) = 4 -> " + listed({kNil, named, kNil, minusFive}), kNoError,
                       "ZafKeepOops([" + n + "], 1)", kNoError, kNoError}}));
    EXPECT_EQ(part(twin, target), std::vector<OopType>({kNil, named, kNil, minusFive}));
    EXPECT_EQ(oopFields(readBack), std::vector<jlong>({10, static_cast<jlong>(named), 10, minusFive}));
    jobject integer = reportAt(readBack, 3);
    EXPECT_EQ(byteField(integer, "valueType"), VT_INTEGER);
    EXPECT_EQ(longField(integer, "valueLong"), -5);
    // Only the first three reports were stored; the fourth was never converted.
    EXPECT_EQ(longField(madeFromValue, "oop"), 0);
    EXPECT_TRUE(exported().count(named));
    EXPECT_EQ(changed(), std::vector<OopType>({target}));
}

TEST_P(References, AValueReportIsStoredAsTheObjectItMakes) {
    const Twin& twin = GetParam();
    ASSERT_EQ(startSession({.bufSize = kBufSize}), kSession);
    OopType target = fourReferences(twin, {kNil, kNil, kNil, kNil});
    jobject made = valueReport(textValue(VT_STRING, u"made"));
    EXPECT_EQ(twin.put(kSession, referenceReport(target), 4, 1, reportArray({made}), newException()), 0);
    OopType stored = part(twin, target)[3];
    EXPECT_EQ(bytesOf(stored), "made");
    EXPECT_EQ(longField(made, "oop"), static_cast<jlong>(stored));
}

// More reports in one call than the 16 local references the VM guarantees: each string made
// keeps its pin (and its reference) to the end of the put, and each element read is given
// back before the next. -Xcheck:jni warns past the room asked for and 32 more, the harness's
// count past 16 and the pins.
TEST_P(References, NinetyReportsInOneCall) {
    const Twin& twin = GetParam();
    ASSERT_EQ(startSession({.bufSize = 4096}), kSession);
    constexpr int kCount = 90;
    const OopType target = twin.named ? make({.cls = 1857, .named = std::vector<OopType>(kCount, kNil)})
                                      : newArray(std::vector<OopType>(kCount, kNil));
    std::vector<jobject> strings;
    for (int i = 0; i < kCount; ++i)
        strings.push_back(valueReport(textValue(VT_STRING, u"s" + std::u16string(i, u'x'))));
    EXPECT_EQ(twin.put(kSession, referenceReport(target), 1, kCount, reportArray(strings), newException()), 0);
    jobjectArray readBack = untouchedReports(kCount);
    EXPECT_EQ(twin.get(kSession, referenceReport(target), 1, kCount, readBack, newException()), kCount);
    for (int i = 0; i < kCount; ++i) {
        const OopType stored = part(twin, target).at(static_cast<size_t>(i));
        EXPECT_EQ(bytesOf(stored), "s" + std::string(static_cast<size_t>(i), 'x'));
        EXPECT_EQ(longField(reportAt(readBack, i), "oop"), static_cast<jlong>(stored));
    }
}

TEST_P(References, AReadPastTheEndDeliversWhatThereIs) {
    const Twin& twin = GetParam();
    ASSERT_EQ(startSession({.debugLevel = 2, .bufSize = kBufSize}), kSession);
    OopType target = fourReferences(twin, {7, 11, 15, 19});
    jobjectArray reports = untouchedReports(4);
    jobject targetReport = referenceReport(target);
    TraceCapture trace;
    CallLog log;
    EXPECT_EQ(twin.get(kSession, targetReport, 3, 4, reports, newException()), 2);
    EXPECT_EQ(trace.lines(), getLines(twin, 3, 4, 2));
    // The read is checked, then each small integer described.
    EXPECT_EQ(log.lines(), concat({entryCalls(),
                                   {readName(twin) + "(" + std::to_string(target) + ", 3, 4) = 2 -> [15 19]", kNoError,
                                    kNoError, kNoError}}));
    EXPECT_EQ(oopFields(reports), std::vector<jlong>({15, 19, kUntouched, kUntouched}));
}

TEST_P(References, CountsZeroMoveNothing) {
    const Twin& twin = GetParam();
    ASSERT_EQ(startSession({.bufSize = kBufSize}), kSession);
    OopType target = fourReferences(twin, {7, 11, 15, 19});
    jobjectArray reports = untouchedReports(1);
    jobject getTarget = referenceReport(target), putTarget = referenceReport(target);
    watchWrites(twin);
    CallLog log;
    EXPECT_EQ(twin.get(kSession, getTarget, 1, 0, reports, newException()), 0);
    EXPECT_EQ(twin.put(kSession, putTarget, 1, 0, reports, newException()), 0);
    EXPECT_EQ(gWriteCounts, std::vector<int32_t>({0}));
    // Both still ask the client library, for nothing.
    const std::string t = std::to_string(target);
    EXPECT_EQ(log.lines(), concat({entryCalls(),
                                   {readName(twin) + "(" + t + ", 1, 0) = 0 -> []", kNoError},
                                   entryCalls(),
                                   {writeName(twin) + "(" + t + ", 1, [], 0)", kNoError}}));
    EXPECT_EQ(oopFields(reports), std::vector<jlong>({kUntouched}));
    EXPECT_EQ(part(twin, target), std::vector<OopType>({7, 11, 15, 19}));
}

// The client library's read answers here: nil in every place it was given, and the count
// it says it delivered.
int32_t gReadAnswer;
int32_t answerRead(OopType, int32_t, OopType* dest, int32_t count) {
    for (int32_t i = 0; i < count; ++i) dest[i] = kNil;
    return gReadAnswer;
}

struct CapacityCase {
    const char* name;
    int32_t answer;  // what the read says it delivered
    jint delivered;  // what the native delivers
};

class ReferenceCapacity : public testing::TestWithParam<std::tuple<Twin, CapacityCase>> {};

// The buffer's capacity is accepted, and an answer outside the count asked for is held to it.
TEST_P(ReferenceCapacity, HoldsTheReadToTheCountAskedFor) {
    const auto& [twin, c] = GetParam();
    ASSERT_EQ(startSession({.bufSize = kBufSize}), kSession);
    gReadAnswer = c.answer;
    (twin.named ? table().ZafReadNamedOops : table().ZafReadOops) = answerRead;
    watchWrites(twin);
    jobjectArray reports = untouchedReports(kBufSize / 4);
    const OopType array = newArray({});
    jobject target = referenceReport(array);
    jobjectArray nils = reportArray(std::vector<jobject>(kBufSize / 4, valueReport({VT_NIL})));
    CallLog log;
    EXPECT_EQ(twin.get(kSession, target, 1, kBufSize / 4, reports, newException()), c.delivered);
    std::vector<jlong> expected(kBufSize / 4, kUntouched);
    for (jint i = 0; i < c.delivered; ++i) expected[static_cast<size_t>(i)] = 10;
    EXPECT_EQ(oopFields(reports), expected);
    EXPECT_EQ(twin.put(kSession, target, 1, kBufSize / 4, nils, newException()), 0);
    EXPECT_EQ(gWriteCounts, std::vector<int32_t>({kBufSize / 4}));
    // The client library is asked for the count and no more, however much it says it read.
    const std::string a = std::to_string(array), count = std::to_string(kBufSize / 4);
    EXPECT_EQ(log.lines(), concat({entryCalls(),
                                   {readName(twin) + "(" + a + ", 1, " + count + ") = " + std::to_string(c.answer) +
                                        " -> " + listed(std::vector<OopType>(static_cast<size_t>(c.delivered), kNil)),
                                    kNoError},
                                   entryCalls(),
                                   {writeName(twin) + "(" + a + ", 1, " +
                                        listed(std::vector<OopType>(kBufSize / 4, kNil)) + ", " + count + ")",
                                    kNoError}}));
}

std::string twinCaseName(const testing::TestParamInfo<std::tuple<Twin, CapacityCase>>& param) {
    return std::string(std::get<0>(param.param).name) + "_" + std::get<1>(param.param).name;
}

INSTANTIATE_TEST_SUITE_P(Contents, ReferenceCapacity,
                         testing::Combine(testing::ValuesIn(kTwins),
                                          testing::Values(CapacityCase{"AsAnswered", kBufSize / 4, kBufSize / 4},
                                                          CapacityCase{"AboveTheCount", 1000, kBufSize / 4},
                                                          CapacityCase{"Negative", -4, 0})),
                         twinCaseName);

enum class Failure { NoReference, ReferenceZero, NullElement, ClientErrorInConversion };

struct PutFailure {
    const char* name;
    Failure failure;
};

class ReferencePutFailures : public testing::TestWithParam<std::tuple<Twin, PutFailure>> {};

OopType refuseNewObject(OopType) {
    zafStandInRaise(4713, "no new objects", 0, nullptr);
    return 0;
}

// Every report is converted before anything is stored: a failure at report 2 stores nothing.
TEST_P(ReferencePutFailures, StoreNothing) {
    const auto& [twin, c] = GetParam();
    ASSERT_EQ(startSession({.debugLevel = 2, .bufSize = kBufSize}), kSession);
    OopType target = fourReferences(twin, {7, 11, 15, 19});
    jobject third = nullptr;
    std::string text;
    ExceptionRecord expected{};
    switch (c.failure) {
        case Failure::NoReference:
            third = valueReport({VT_NONE});
            text = std::string(twin.putEntry) + "(): report has no reference";
            expected = genericError(text);
            break;
        case Failure::ReferenceZero:  // a reference report naming 0, which names nothing
            third = referenceReport(0);
            text = std::string(twin.putEntry) + "(): report has no reference";
            expected = genericError(text);
            break;
        case Failure::NullElement:
            text = twin.putMissing;
            expected = genericError(text);
            break;
        case Failure::ClientErrorInConversion:
            third = valueReport(textValue(VT_STRING, u"refused"));
            table().ZafNewObject = refuseNewObject;
            expected = {4713, "no new objects", 3613, 10, false, 0, {}};
            break;
    }
    watchWrites(twin);
    jobject exc = newException();
    jobjectArray reports = reportArray({valueReport({VT_NIL}), referenceReport(target), third, valueReport({VT_NIL})});
    TraceCapture trace;
    EXPECT_EQ(twin.put(kSession, referenceReport(target), 1, 4, reports, exc), -1);
    EXPECT_EQ(readException(exc), expected);
    // The conversion's failure has written the one "Returning" line.
    const std::vector<std::string> start = {entry(twin.putEntry, 1, 4)};
    EXPECT_EQ(trace.lines(), c.failure == Failure::ClientErrorInConversion
                                 ? concat({start,
                                           errorBlockLines(4713, "no new objects", 3613, 10, 0, {}),
                                           {"[DEBUGC]     Session: 1", "[DEBUGC]     Returning: -1"}})
                                 : failureLines(start, text));
    EXPECT_TRUE(gWriteCounts.empty());
    EXPECT_EQ(part(twin, target), std::vector<OopType>({7, 11, 15, 19}));
    EXPECT_TRUE(changed().empty());
}

std::string failureName(const testing::TestParamInfo<std::tuple<Twin, PutFailure>>& param) {
    return std::string(std::get<0>(param.param).name) + "_" + std::get<1>(param.param).name;
}

INSTANTIATE_TEST_SUITE_P(Contents, ReferencePutFailures,
                         testing::Combine(testing::ValuesIn(kTwins),
                                          testing::Values(PutFailure{"NoReference", Failure::NoReference},
                                                          PutFailure{"ReferenceZero", Failure::ReferenceZero},
                                                          PutFailure{"NullElement", Failure::NullElement},
                                                          PutFailure{"ClientErrorInConversion",
                                                                     Failure::ClientErrorInConversion})),
                         failureName);

TEST_P(References, AFailureAtReportTwoLeavesTheFirstTwoFilled) {
    const Twin& twin = GetParam();
    ASSERT_EQ(startSession({.debugLevel = 2, .bufSize = kBufSize}), kSession);
    OopType target = fourReferences(twin, {7, 11, 15, 19});
    jobject last = newReport();
    setLongField(last, "oop", kUntouched);
    jobjectArray reports = reportArray({newReport(), newReport(), nullptr, last});
    jobject exc = newException();
    TraceCapture trace;
    EXPECT_EQ(twin.get(kSession, referenceReport(target), 1, 4, reports, exc), -1);
    std::vector<std::string> start = {entry(twin.getEntry, 1, 4)};
    if (twin.fetchedLine) start.push_back("[DEBUGC] 1:  GetObjs oopsFetched: 4");
    EXPECT_EQ(trace.lines(), failureLines(start, twin.getMissing));
    EXPECT_EQ(readException(exc), genericError(twin.getMissing));
    EXPECT_EQ(longField(reportAt(reports, 0), "oop"), 7);
    EXPECT_EQ(longField(reportAt(reports, 1), "oop"), 11);
    EXPECT_EQ(longField(last, "oop"), kUntouched);
}

// The report filling keeps every heap reference it describes; its failure ends the read.
TEST_P(References, AFailingReportFillEndsTheReadWithItsCode) {
    const Twin& twin = GetParam();
    ASSERT_EQ(startSession({.debugLevel = 2, .bufSize = kBufSize}), kSession);
    OopType held = newString("held");
    OopType target = fourReferences(twin, {7, held, 15, 19});
    table().ZafKeepOops = [](const OopType*, int32_t) { zafStandInRaise(4714, "keep refused", 0, nullptr); };
    jobjectArray reports = untouchedReports(4);
    jobject exc = newException();
    TraceCapture trace;
    EXPECT_EQ(twin.get(kSession, referenceReport(target), 1, 4, reports, exc), -1);
    std::vector<std::string> start = {entry(twin.getEntry, 1, 4)};
    if (twin.fetchedLine) start.push_back("[DEBUGC] 1:  GetObjs oopsFetched: 4");
    EXPECT_EQ(trace.lines(),
              concat({start,
                      errorBlockLines(4714, "keep refused", 3613, 10, 0, {}),
                      {"[DEBUGC]     Session: 1", "[DEBUGC]     Returning: -1", "[DEBUGC]     Returning: -1"}}));
    EXPECT_EQ(readException(exc), (ExceptionRecord{4714, "keep refused", 3613, 10, false, 0, {}}));
    EXPECT_EQ(oopFields(reports), std::vector<jlong>({7, static_cast<jlong>(held), kUntouched, kUntouched}));
}

TEST_P(References, ClientErrorsAreReported) {
    const Twin& twin = GetParam();
    ASSERT_EQ(startSession({.debugLevel = 2, .bufSize = kBufSize}), kSession);
    const char* readName = twin.named ? "ZafReadNamedOops" : "ZafReadOops";
    const char* writeName = twin.named ? "ZafWriteNamedOops" : "ZafWriteOops";
    const std::string readText = "reference names no object: " + std::string(readName) + " 8388353";
    const std::string writeText = "reference names no object: " + std::string(writeName) + " 8388353";
    jobject readExc = newException(), writeExc = newException();
    jobjectArray reports = untouchedReports(2);
    TraceCapture trace;
    EXPECT_EQ(twin.get(kSession, referenceReport(kGone), 1, 2, reports, readExc), -1);
    EXPECT_EQ(twin.put(kSession, referenceReport(kGone), 1, 2, reports, writeExc), -1);
    EXPECT_EQ(trace.lines(),
              concat({{entry(twin.getEntry, 1, 2)},
                      errorBlockLines(4020, readText, 3613, 10, 0, {}),
                      {"[DEBUGC]     Session: 1", "[DEBUGC]     Returning: -1", entry(twin.putEntry, 1, 2)},
                      errorBlockLines(4020, writeText, 3613, 10, 0, {}),
                      {"[DEBUGC]     Session: 1", "[DEBUGC]     Returning: -1"}}));
    EXPECT_EQ(readException(readExc), (ExceptionRecord{4020, readText, 3613, 10, false, 0, {}}));
    EXPECT_EQ(readException(writeExc), (ExceptionRecord{4020, writeText, 3613, 10, false, 0, {}}));
}

// Each string report keeps its pinned characters until the native returns; the table holds 100.
TEST_P(References, AFullPinnedStringTableStoresNothing) {
    const Twin& twin = GetParam();
    ASSERT_EQ(startSession(), kSession);
    OopType target = twin.named ? newCalendar() : newArray({});
    const std::vector<OopType> before = part(twin, target);
    std::vector<jobject> strings;
    for (int i = 0; i < 101; ++i) strings.push_back(valueReport(textValue(VT_STRING, u"pinned")));
    watchWrites(twin);
    TraceCapture trace;
    EXPECT_EQ(twin.put(kSession, referenceReport(target), 1, 101, reportArray(strings), newException()), -2);
    EXPECT_EQ(trace.text(), "");
    EXPECT_TRUE(gWriteCounts.empty());
    EXPECT_EQ(part(twin, target), before);
    EXPECT_NE(longField(strings[99], "oop"), 0);
    EXPECT_EQ(longField(strings[100], "oop"), 0);
}

// The element past the reports' end raises the VM's index exception, and the copy of the
// refusal into exc runs out of memory: the caller sees the first, the cause.
TEST_P(References, TheFirstOfTwoJavaExceptionsReachesTheCaller) {
    const Twin& twin = GetParam();
    ASSERT_EQ(startSession({.bufSize = kBufSize}), kSession);
    OopType target = fourReferences(twin, {7, 11, 15, 19});
    jobjectArray reports = untouchedReports(2);
    jobject exc = newException();
    jint result;
    {
        failing_jni::FailingJni failing(failing_jni::FailingJni::Strings);
        result = twin.get(kSession, referenceReport(target), 1, 4, reports, exc);
    }
    EXPECT_EQ(result, -1);
    EXPECT_EQ(lastThrown, "java.lang.ArrayIndexOutOfBoundsException");
    EXPECT_EQ(intField(exc, "number"), 2318);
}

// Reports shorter than the read: those the array holds are filled, and the first element past
// its end fails the read, the VM's index exception reaching the caller too.
TEST_P(References, ReportsShorterThanTheReadFillWhatTheyHold) {
    const Twin& twin = GetParam();
    ASSERT_EQ(startSession({.debugLevel = 2, .bufSize = kBufSize}), kSession);
    OopType target = fourReferences(twin, {7, 11, 15, 19});
    jobjectArray reports = untouchedReports(2);
    jobject targetReport = referenceReport(target);
    jobject exc = newException();
    TraceCapture trace;
    CallLog log;
    EXPECT_EQ(twin.get(kSession, targetReport, 1, 4, reports, exc), -1);
    EXPECT_EQ(lastThrown, "java.lang.ArrayIndexOutOfBoundsException");
    std::vector<std::string> start = {entry(twin.getEntry, 1, 4)};
    if (twin.fetchedLine) start.push_back("[DEBUGC] 1:  GetObjs oopsFetched: 4");
    EXPECT_EQ(trace.lines(), failureLines(start, twin.getMissing));
    EXPECT_EQ(log.lines(), concat({entryCalls(),
                                   {readName(twin) + "(" + std::to_string(target) + ", 1, 4) = 4 -> [7 11 15 19]",
                                    kNoError, kNoError, kNoError}}));
    EXPECT_EQ(readException(exc), genericError(twin.getMissing));
    EXPECT_EQ(oopFields(reports), std::vector<jlong>({7, 11}));
}

// The same reports in a plain Object[], whose elements the natives look at one by one.
jobjectArray asObjects(jobjectArray reports) {
    const jsize length = jni()->GetArrayLength(reports);
    jobjectArray objects = newObjects(length);
    for (jsize i = 0; i < length; ++i) jni()->SetObjectArrayElement(objects, i, reportAt(reports, i));
    return objects;
}

// What counts is what the client library delivers: two references fit two or three reports,
// though five were asked for; in a plain Object[] too, whose elements past the end are not
// looked at (else the VM's index exception would follow a success).
TEST_P(References, ADeliveredCountThatFitsTheReportsSucceeds) {
    const Twin& twin = GetParam();
    ASSERT_EQ(startSession({.debugLevel = 2, .bufSize = kBufSize}), kSession);
    OopType target = fourReferences(twin, {7, 11, 15, 19});
    for (const jsize length : {3, 2}) {
        for (const bool typed : {true, false}) {
            jobjectArray reports = untouchedReports(length);
            jobjectArray passed = typed ? reports : asObjects(reports);
            jobject targetReport = referenceReport(target);
            TraceCapture trace;
            CallLog log;
            EXPECT_EQ(twin.get(kSession, targetReport, 3, 5, passed, newException()), 2);
            EXPECT_EQ(lastThrown, "");
            EXPECT_EQ(trace.lines(), getLines(twin, 3, 5, 2));
            EXPECT_EQ(log.lines(), concat({entryCalls(),
                                           {readName(twin) + "(" + std::to_string(target) + ", 3, 5) = 2 -> [15 19]",
                                            kNoError, kNoError, kNoError}}));
            std::vector<jlong> expected = {15, 19};
            if (length == 3) expected.push_back(kUntouched);
            EXPECT_EQ(oopFields(reports), expected) << length << (typed ? " typed" : " plain");
        }
    }
}

// A write from reports shorter than its count converts those the array holds (a value report
// makes its object) and fails at the first element past the end, storing nothing.
TEST_P(References, AWriteFromReportsShorterThanItsCountStoresNothing) {
    const Twin& twin = GetParam();
    ASSERT_EQ(startSession({.debugLevel = 2, .bufSize = kBufSize}), kSession);
    OopType target = fourReferences(twin, {7, 11, 15, 19});
    jobject made = valueReport(textValue(VT_STRING, u"made"));
    jobjectArray reports = reportArray({made, valueReport({VT_NIL})});
    jobject targetReport = referenceReport(target);
    watchWrites(twin);
    jobject exc = newException();
    TraceCapture trace;
    CallLog log;
    EXPECT_EQ(twin.put(kSession, targetReport, 1, 3, reports, exc), -1);
    EXPECT_EQ(lastThrown, "java.lang.ArrayIndexOutOfBoundsException");
    EXPECT_EQ(trace.lines(), failureLines({entry(twin.putEntry, 1, 3)}, twin.putMissing));
    const std::string m = std::to_string(longField(made, "oop"));
    EXPECT_EQ(
        log.lines(),
        concat({entryCalls(),
                {"ZafNewObject(1169) = " + m, kNoError, "ZafWriteBytes(10, " + m + ", 1, 'made', 4)", kNoError}}));
    EXPECT_EQ(readException(exc), genericError(twin.putMissing));
    EXPECT_EQ(bytesOf(static_cast<OopType>(longField(made, "oop"))), "made");
    EXPECT_TRUE(gWriteCounts.empty());
    EXPECT_EQ(part(twin, target), std::vector<OopType>({7, 11, 15, 19}));
}

// A count of 0 reaches no report: no array is needed, and the client library is still asked.
TEST_P(References, CountZeroNeedsNoArray) {
    const Twin& twin = GetParam();
    ASSERT_EQ(startSession({.debugLevel = 2, .bufSize = kBufSize}), kSession);
    OopType target = fourReferences(twin, {7, 11, 15, 19});
    jobject getTarget = referenceReport(target), putTarget = referenceReport(target);
    TraceCapture trace;
    CallLog log;
    EXPECT_EQ(twin.get(kSession, getTarget, 1, 0, nullptr, newException()), 0);
    EXPECT_EQ(twin.put(kSession, putTarget, 1, 0, nullptr, newException()), 0);
    EXPECT_EQ(trace.lines(),
              concat({getLines(twin, 1, 0, 0),
                      {entry(twin.putEntry, 1, 0), "[DEBUGC] " + completedName(twin.putEntry) + " completed.",
                       "[DEBUGC]     Returning: 0"}}));
    const std::string t = std::to_string(target);
    EXPECT_EQ(log.lines(), concat({entryCalls(),
                                   {readName(twin) + "(" + t + ", 1, 0) = 0 -> []", kNoError},
                                   entryCalls(),
                                   {writeName(twin) + "(" + t + ", 1, [], 0)", kNoError}}));
    EXPECT_EQ(part(twin, target), std::vector<OopType>({7, 11, 15, 19}));
}

// The largest startIndex the client library can take reaches it as it is: the read delivers
// nothing there, and the write is the client library's to refuse (a gap, 4023).
TEST_P(References, TheLargestStartIndexIsAccepted) {
    const Twin& twin = GetParam();
    ASSERT_EQ(startSession({.bufSize = kBufSize}), kSession);
    OopType target = fourReferences(twin, {7, 11, 15, 19});
    jobject getTarget = referenceReport(target), putTarget = referenceReport(target);
    jobjectArray reports = untouchedReports(1);
    jobject exc = newException();
    CallLog log;
    EXPECT_EQ(twin.get(kSession, getTarget, 2147483647, 1, reports, newException()), 0);
    EXPECT_EQ(twin.put(kSession, putTarget, 2147483647, 0, reports, exc), -1);
    const std::string t = std::to_string(target);
    EXPECT_EQ(log.lines(),
              concat({entryCalls(),
                      {readName(twin) + "(" + t + ", 2147483647, 1) = 0 -> []", kNoError},
                      entryCalls(),
                      {writeName(twin) + "(" + t + ", 2147483647, [], 0)", "ZafPollError() = 1 -> 4023"}}));
    EXPECT_EQ(readException(exc).number, 4023);
    EXPECT_EQ(oopFields(reports), std::vector<jlong>({kUntouched}));
}

// A target that names no object is refused before the client library is asked, and no report
// is touched.
TEST_P(References, ATargetWithoutAReferenceIsRefused) {
    const Twin& twin = GetParam();
    ASSERT_EQ(startSession({.debugLevel = 2, .bufSize = kBufSize}), kSession);
    const std::string getText = completedName(twin.getEntry) + "(): target has no reference";
    const std::string putText = completedName(twin.putEntry) + "(): target has no reference";
    jobjectArray reports = untouchedReports(2);
    jobject getExc = newException(), putExc = newException();
    TraceCapture trace;
    CallLog log;
    EXPECT_EQ(twin.get(kSession, valueReport({VT_NONE}), 1, 2, reports, getExc), -1);
    EXPECT_EQ(twin.put(kSession, valueReport({VT_NONE}), 1, 2, reports, putExc), -1);
    EXPECT_EQ(trace.lines(), concat({failureLines({entry(twin.getEntry, 1, 2)}, getText),
                                     failureLines({entry(twin.putEntry, 1, 2)}, putText)}));
    EXPECT_EQ(log.lines(), concat({entryCalls(), entryCalls()}));
    EXPECT_EQ(readException(getExc), genericError(getText));
    EXPECT_EQ(readException(putExc), genericError(putText));
    EXPECT_EQ(oopFields(reports), std::vector<jlong>({kUntouched, kUntouched}));
}

INSTANTIATE_TEST_SUITE_P(Contents, References, testing::ValuesIn(kTwins), CaseName());

}  // namespace
