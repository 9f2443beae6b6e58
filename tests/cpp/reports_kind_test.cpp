// _isKindOf: the client library's kind test on two reports, either of which may carry a value
// that is made first.
#include <gtest/gtest.h>

#include "report_helpers.h"

using namespace harness;
using namespace report_helpers;

namespace {

// Runs isKindOf against the embedded library and checks the answer, the exception record, the
// trace and the log of client calls together. The call polls for a pending error, turns the object
// report into a reference, then the class report, makes the kind test and polls again; the tests
// stop that path at different points. Tests that must not reach the kind test put a counting
// function in the library table after startSession and expect this count to be 0. It is not reset
// between tests, so a counted call in one would also show in later ones of the same process.
int gKindTests = 0;
// Counts, then forwards to the real function, so a test whose call does get this far still sees a
// genuine answer.
int countKindTest(OopType oop, OopType cls) {
    ++gKindTests;
    return original().ZafIsKindOf(oop, cls);
}

struct KindCase {
    const char* name;
    // A function that makes the report, not the report itself: the parameter table is built before
    // the test body runs, while the report has to be made after startSession.
    jobject (*object)();
    OopType cls;
    jint answer;
};

jobject storedString() {
    return referenceReport(newString("stored"));
}
jobject storedCalendar() {
    return referenceReport(newInstance(1857));
}
jobject stringValue() {
    return valueReport({7, 0, 0, 0, 0, u"made"});
}
// Converted to an instance of 1553, where the same text under value type 7 becomes one of 1169.
// The kind table relies on that difference.
jobject doubleByteValue() {
    return valueReport({8, 0, 0, 0, 0, u"made"});
}
jobject doubleValue() {
    return valueReport({4, 0, 0, 0, 1.25});
}
jobject integerValue() {
    return valueReport({3, 5});
}
// Nil needs no object made: value type 0 converts to the fixed reference 10.
jobject nilValue() {
    return valueReport({0});
}
jobject trueValue() {
    return valueReport({1, 1});
}

class IsKindOf : public testing::TestWithParam<KindCase> {};

TEST_P(IsKindOf, AnswersTheClientLibrarysJudgement) {
    startSession(kReportStart);
    jobject exc = newException();
    EXPECT_EQ(isKindOf(GetParam().object(), referenceReport(GetParam().cls), exc), GetParam().answer);
    EXPECT_EQ(readException(exc).number, 0);
}

// 1257 accepts both string classes, 1169 and 1553, yet a 1169 string is no 1553: the test follows
// the class's ancestors and does not treat the string classes as interchangeable. The last row
// passes 1169 as object and as class; a class is not an instance of itself, so the answer is 0.
INSTANTIATE_TEST_SUITE_P(Kinds, IsKindOf,
                         testing::Values(KindCase{"StringOfItsOwnClass", storedString, 1169, 1},
                                         KindCase{"CalendarOfItsOwnClass", storedCalendar, 1857, 1},
                                         KindCase{"StringOfTheStringKind", stringValue, 1257, 1},
                                         KindCase{"StringOfObject", stringValue, 1045, 1},
                                         KindCase{"StringNotOfTheDoubleByteClass", stringValue, 1553, 0},
                                         KindCase{"DoubleByteStringOfTheStringKind", doubleByteValue, 1257, 1},
                                         KindCase{"DoubleNotOfTheStringKind", doubleValue, 1257, 0},
                                         KindCase{"DoubleOfItsClass", doubleValue, 1521, 1},
                                         KindCase{"SmallIntegerOfItsClass", integerValue, 1197, 1},
                                         KindCase{"NilOfItsClass", nilValue, 1733, 1},
                                         KindCase{"TrueNotOfCharacter", trueValue, 1213, 0},
                                         KindCase{"ClassNotOfItself", [] { return referenceReport(1169); }, 1169, 0}),
                         CaseName());

TEST(IsKindOfTrace, SuccessfulCallReadsEntryCompletionAndAnswer) {
    startSession(kReportTrace);
    jobject exc = newException();
    // Both reports are made before the capture and the log begin, so that what is compared comes
    // from the isKindOf call alone.
    jobject object = referenceReport(1169), aClass = referenceReport(1049);
    TraceCapture trace;
    CallLog log;
    EXPECT_EQ(isKindOf(object, aClass, exc), 1);
    EXPECT_EQ(trace.lines(), debug({"isKindOf: 1", "isKindOf completed.", "    Returning: 1"}));
    EXPECT_EQ(log.lines(), concat({entryCalls(), {"ZafIsKindOf(1169, 1049) = 1", kNoError}}));
}

// Whatever the kind test answers is the result, also what the embedded library never answers;
// only a negative true, which would read as a failure, is answered as 1.
int gKindAnswer = 0;
// Reads a global because the library table holds plain function pointers, which cannot carry the
// test's parameter.
int answerKindTest(OopType, OopType) {
    return gKindAnswer;
}

struct AnswerCase {
    const char* name;
    int answer;
    int result;
};

class IsKindOfAnswer : public testing::TestWithParam<AnswerCase> {};

TEST_P(IsKindOfAnswer, IsTheResult) {
    startSession(kReportTrace);
    gKindAnswer = GetParam().answer;
    table().ZafIsKindOf = answerKindTest;
    jobject exc = newException();
    jobject object = referenceReport(1169), aClass = referenceReport(1049);
    const std::string answer = std::to_string(GetParam().answer);
    TraceCapture trace;
    CallLog log;
    EXPECT_EQ(isKindOf(object, aClass, exc), GetParam().result);
    EXPECT_EQ(trace.lines(),
              debug({"isKindOf: 1", "isKindOf completed.", "    Returning: " + std::to_string(GetParam().result)}));
    EXPECT_EQ(log.lines(), concat({entryCalls(), {"ZafIsKindOf(1169, 1049) = " + answer, kNoError}}));
    EXPECT_EQ(readException(exc), (ExceptionRecord{0, "<null>", 0, 0, false, 0, {}}));
}

// Negative results are taken: -1 says failure and -2 says allocation error, so -1, -2 and
// INT32_MIN come back as 1. Other answers pass unchanged; 0x100 must stay 256, since narrowing it
// to eight bits would turn a true into 0.
INSTANTIATE_TEST_SUITE_P(Answers, IsKindOfAnswer,
                         testing::Values(AnswerCase{"Zero", 0, 0}, AnswerCase{"One", 1, 1}, AnswerCase{"Two", 2, 2},
                                         AnswerCase{"TheNinthBit", 0x100, 0x100}, AnswerCase{"MinusOne", -1, 1},
                                         AnswerCase{"MinusTwo", -2, 1}, AnswerCase{"Smallest", INT32_MIN, 1}),
                         CaseName());

TEST(IsKindOfValue, StringIsMadeFirstAndWrittenIntoTheReport) {
    startSession(kReportStart);
    jobject report = stringValue();
    // Asserted, not merely expected: after a failure the report's oop field need not name an
    // object, and the lookup below would mean nothing.
    ASSERT_EQ(isKindOf(report, referenceReport(1257), newException()), 1);
    const OopType made = static_cast<OopType>(longField(report, "oop"));
    EXPECT_EQ(object(made), (Stored{1169, 1, {}, {}, "made"}));
}

TEST(IsKindOfValue, ClassMayBeAValueToo) {
    startSession(kReportStart);
    // A string is no class: the client library refuses the test.
    jobject exc = newException();
    jobject aClass = stringValue();
    EXPECT_EQ(isKindOf(integerValue(), aClass, exc), -1);
    // Can be read only after the call, which writes the new reference into the report. The same
    // number in the error message shows that the converted string was what reached the kind test.
    const jlong made = longField(aClass, "oop");
    EXPECT_EQ(readException(exc).message, "not a class: ZafIsKindOf: " + std::to_string(made));
}

TEST(IsKindOfFailure, ClientLibraryErrorAfterTheTest) {
    startSession(kReportTrace);
    jobject exc = newException();
    // 23 is the reference of the integer 5, so it names an object that is not a class.
    jobject object = referenceReport(1169), aClass = referenceReport(23);
    TraceCapture trace;
    CallLog log;
    EXPECT_EQ(isKindOf(object, aClass, exc), -1);
    // The kind test itself answers 0, which alone would read as "not of that kind". The poll after
    // it finds 4022 and turns the result into -1, so the answer counts only once that poll is
    // clear.
    EXPECT_EQ(log.lines(), concat({entryCalls(), {"ZafIsKindOf(1169, 23) = 0", "ZafPollError() = 1 -> 4022"}}));
    const std::string message = "not a class: ZafIsKindOf: 23";
    EXPECT_EQ(trace.lines(), concat({debug({"isKindOf: 1"}), errorBlockLines(4022, message, 3613, 10, 0, {}),
                                     debug({"    Session: 1", "    Returning: -1"})}));
    EXPECT_EQ(readException(exc), (ExceptionRecord{4022, message, 3613, 10, false, 0, {}}));
}

TEST(IsKindOfFailure, PendingErrorAtEntryStopsBeforeAnyConversion) {
    startSession(kReportStart);
    table().ZafIsKindOf = countKindTest;
    zafStandInRaise(4600, "earlier", 0, nullptr);
    jobject report = stringValue();
    jobject exc = newException();
    jobject aClass = referenceReport(1169);
    CallLog log;
    EXPECT_EQ(isKindOf(report, aClass, exc), -1);
    // The log ends at the entry poll. Had the string been converted first, ZafNewObject would
    // follow and the report's oop field would no longer be 0.
    EXPECT_EQ(log.lines(), (std::vector<std::string>{"ZafSelectSession(1)", "ZafPollError() = 1 -> 4600"}));
    EXPECT_EQ(readException(exc).message, "earlier");
    EXPECT_EQ(longField(report, "oop"), 0);
    EXPECT_EQ(gKindTests, 0);
}

// Reports from which no reference results are refused without the kind test; when the object
// gives none, the class report is not looked at.
struct NoReferenceCase {
    const char* name;
    jobject (*object)();
    jobject (*cls)();
    // Expected both in the trace and in the exception.
    const char* text;
    // True where the object report is converted before the class report is refused; its string
    // then exists although the call fails.
    bool objectMade;
    std::vector<std::string> conversionTrace;  // what the conversions write first
};

// Value type -1 gives reference 0 without a trace line. Type 5 also gives 0 but logs a logic error
// first, hence the separate conversionTrace.
jobject noneValue() {
    return valueReport({-1});
}
jobject unacceptedValue() {
    return valueReport({5});
}
jobject referenceZero() {
    return referenceReport(0);
}
// Would convert if it were looked at: an oop field still 0 afterwards shows that the call stopped
// at the object.
jobject classValue() {
    return valueReport({7, 0, 0, 0, 0, u"not made"});
}
jobject nullReport() {
    return nullptr;
}

class IsKindOfWithoutReference : public testing::TestWithParam<NoReferenceCase> {};

TEST_P(IsKindOfWithoutReference, IsRefusedWithItsOwnText) {
    startSession(kReportTrace);
    table().ZafIsKindOf = countKindTest;
    const NoReferenceCase& c = GetParam();
    jobject object = c.object();
    jobject aClass = c.cls();
    jobject exc = newException();
    TraceCapture trace;
    CallLog log;
    EXPECT_EQ(isKindOf(object, aClass, exc), -1);
    EXPECT_EQ(trace.lines(),
              concat({debug({"isKindOf: 1"}), c.conversionTrace, genericErrorLines(c.text),
                      debug({std::string("    Generic Error return: ") + c.text, "    Returning: -1"})}));
    EXPECT_EQ(readException(exc), genericError(c.text));
    EXPECT_EQ(gKindTests, 0);
    // The object's string is made when it is converted, and nothing after the refusal.
    std::vector<std::string> made;
    if (c.objectMade) {
        // The new reference is not known beforehand, so it is read back from the report and put
        // into the expected calls. The 4 is the byte count of 'made'.
        const std::string string = std::to_string(longField(object, "oop"));
        made = {"ZafNewObject(1169) = " + string, kNoError, "ZafWriteBytes(10, " + string + ", 1, 'made', 4)",
                kNoError};
    }
    EXPECT_EQ(log.lines(), concat({entryCalls(), made}));
    // The null rows have no report to read.
    if (object) {
        EXPECT_EQ(longField(object, "oop") != 0, c.objectMade);
    }
    // No class report in the table gives a reference: a value one is never converted.
    if (aClass) {
        EXPECT_EQ(longField(aClass, "oop"), 0);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Mends, IsKindOfWithoutReference,
    testing::Values(
        NoReferenceCase{
            "ObjectValueNone", noneValue, classValue, "isKindOf(): the object report gives no reference", false, {}},
        NoReferenceCase{"ObjectValueNotAccepted", unacceptedValue, classValue,
                        "isKindOf(): the object report gives no reference", false,
                        debug({"    getOop(): Logic error in case statement"})},
        NoReferenceCase{"ObjectReferenceZero",
                        referenceZero,
                        classValue,
                        "isKindOf(): the object report gives no reference",
                        false,
                        {}},
        NoReferenceCase{
            "ClassValueNone", stringValue, noneValue, "isKindOf(): the class report gives no reference", true, {}},
        NoReferenceCase{"NullObject", nullReport, classValue, "getOop(): report is null", false, {}},
        NoReferenceCase{"NullClass", stringValue, nullReport, "getOop(): report is null", true, {}}),
    CaseName());

TEST(IsKindOfAllocation, StringThatCannotBePinnedLeavesTheClassReportUntouched) {
    startSession(kReportTrace);
    table().ZafIsKindOf = countKindTest;
    jobject object = stringValue();
    jobject aClass = classValue();
    jobject exc = newException();
    jint result;
    std::vector<std::string> lines;
    {
        // Pinning fails only inside this block. The result and the trace lines are carried out of
        // it, so the checks below use JNI in its normal state.
        FailingJni failing(FailingJni::Pins);
        TraceCapture trace;
        result = isKindOf(object, aClass, exc);
        lines = trace.lines();
    }
    EXPECT_EQ(result, -2);
    EXPECT_EQ(lastThrown, "java.lang.OutOfMemoryError");
    EXPECT_EQ(lines, debug({"isKindOf: 1", "    Allocation Error return", "    Returning: -2"}));
    EXPECT_EQ(longField(object, "oop"), 0);
    EXPECT_EQ(longField(aClass, "oop"), 0);
    // Running out of memory is reported as a thrown Java error and the result -2; the exception
    // report passed in stays unfilled.
    EXPECT_EQ(readException(exc).number, 0);
    EXPECT_EQ(gKindTests, 0);
}

TEST(GetOopAllocation, DoubleByteStringThatCannotBePinnedMakesNothing) {
    startSession(kReportStart);
    // Counted after startSession, so objects that the session start may create do not enter the
    // comparison.
    const size_t heapBefore = objectCount();
    jobject report = doubleByteValue();
    OopType oop = 0;
    jint result;
    {
        FailingJni failing(FailingJni::Pins);
        result = runGetOop(report, &oop, newException());
    }
    EXPECT_EQ(result, -2);
    EXPECT_EQ(oop, 0u);
    // An unchanged count shows that the characters are pinned before the object is made. In the
    // other order, a failed pin would leave an empty string behind that no report refers to.
    EXPECT_EQ(objectCount(), heapBefore);
}

}  // namespace
