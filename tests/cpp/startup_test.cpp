// Start-up: trace levels, size checks, record classes, the client library's product and
// version, buffers and the table of fixed references. One process per test.
#include <gtest/gtest.h>

#include "harness.h"
#include "records.h"

using namespace harness;
using namespace records;

namespace {

// The uneven spellings and spacing are part of the expected text, which is compared exactly, so
// they must not be tidied here alone. A call that finds the interface already started writes these
// lines too.
const std::vector<std::string> kSizeLines = {"[DEBUGC] libtovizaf loading:", "[DEBUGC] SiZEOF int = 4",
                                             "[DEBUGC] SIZEOF OopType = 4",  "[DEBUGC] SIZEOF jlong = 8",
                                             "[DEBUGC] SizeOF jint   = 4",   "[DEBUGC] SIZEOF jint = 4"};

// The names stand in the order in which the start looks the fields up, because the trace is
// compared line by line. A field added to the start or moved there needs the same change here.
std::vector<std::string> fieldLines() {
    std::vector<std::string> lines;
    for (const char* name : {"oop",          "classOop",    "classHistoryOop",
                             "objType",      "namedSize",   "indexedSize",
                             "isCollection", "isString",    "isDBString",
                             "valueType",    "valueInt1",   "valueInt2",
                             "valueLong",    "valueDouble", "valueBytes",
                             "valueLongs",   "valueString", "number",
                             "message",      "category",    "context",
                             "fatal",        "argCount",    "args",
                             "type",         "name",        "pid",
                             "sid",          "stats32",     "stats64"})
        lines.push_back(std::string("[DEBUGC]     JNI/Initialize:  Setting up FID ") + name);
    return lines;
}

const std::vector<std::string> kInfoLines = {"[ INFO ]    QX/ZAF Product = QX/A", "[ INFO ]    QX/ZAF Version = 6.9.2",
                                             "[ INFO ]   TOVI/ZAF Version = 3.1.3"};

// Answers that tests put in place of the client library's own.
std::string gVersion;
// The table takes a plain function pointer, which can carry no state, so the answer comes through
// gVersion. The returned pointer is good until gVersion is next assigned.
const char* fakeVersion() {
    return gVersion.c_str();
}
const char* nullVersion() {
    return nullptr;
}
// Starts at 1, the product that a start accepts. Tests assign it freely because a process runs a
// single test and no value carries over to the next.
int gProduct = 1;
int fakeProduct() {
    return gProduct;
}
// Reports failure and raises nothing, so the poll that follows finds no error and the start has to
// make up its own text.
int initFails() {
    return 0;
}
// Raises an error before reporting failure, so the poll that follows finds 4777 and the start
// passes that on in place of its own text.
int initFailsWithError() {
    zafStandInRaise(4777, "init refused", 0, nullptr);
    return 0;
}

// The last lines of a trace: the earlier ones are the same for every start and shown whole
// by the level tests.
std::vector<std::string> tailOf(const std::vector<std::string>& lines, size_t count) {
    // A trace shorter than count is returned whole. The comparison then fails and shows what was
    // written, where stepping back count lines would leave the vector.
    if (lines.size() < count) return lines;
    return std::vector<std::string>(lines.end() - static_cast<std::ptrdiff_t>(count), lines.end());
}

// A null special is replaced by a fresh array of sixteen, so a test that wants the native to
// receive null has to call it directly.
jint initializeWith(jint debugLevel, jint bufSize, jint preloadSize, jobject exc, jlongArray special = nullptr,
                    jint useLinked = 1) {
    if (!special) special = newLongs(16);
    return callNative(Java_com_tesmar_tovizaf_ToviZafInterface__1initialize, useLinked, jstr("tests"), bufSize,
                      preloadSize, debugLevel, special, exc);
}

// The whole trace of a start at level 2 with a 1024-byte buffer and a 64-byte preload.
std::vector<std::string> wholeTrace(jint useLinked = 1) {
    // The pairs in the trace are bytes and 4-byte references: 64/16 for the preload and 1024/256
    // for the buffer. Of all these lines only the one with useLinked depends on the argument, and
    // it shows the value as passed, not the flag that the loader gets.
    return concat({kSizeLines,
                   {"[DEBUGC] Initialize:  PreloadSize = 64/16"},
                   fieldLines(),
                   {"[DEBUGC]      Ready to ZafRtlLoad: useLinked = " + std::to_string(useLinked),
                    "[DEBUGC] Checking product/version info..", "[DEBUGC]    Product..", "[DEBUGC]              1",
                    "[DEBUGC]     Version..", "[DEBUGC]              6.9.2"},
                   kInfoLines,
                   {"[DEBUGC]      Ready to ZafInitAppName: tests", "[DEBUGC]      Ready to ZafInit..",
                    "[DEBUGC]      Ready to setup buffers", "[DEBUGC] Initialize: MaxBufferSize = 1024/256",
                    "[DEBUGC] libtovizaf311 initialization completed.", "[DEBUGC]     Returning: 32"}});
}

// The loader is asked for the library (linkedFlag 1 the linked one), then the product and the
// version are asked for; a start goes on to name the application (its flag 1) and initialize.
std::vector<std::string> loadCalls(int linkedFlag = 0, const std::string& product = "1") {
    // The product is given as text because the log shows the full number that the library
    // returned, such as 257, while the trace shows just its low 8 bits.
    return {"ZafRtlLoad(" + std::to_string(linkedFlag) + ", null, 256) = 1", "ZafProductCode() = " + product,
            "ZafVersion() = '6.9.2'"};
}
const std::vector<std::string> kNamed = {"ZafInitAppName('tests', 1)"};
// The naming and initializing calls are kept apart from loadCalls so that tests of a start that
// stops early can expect the first part alone.
std::vector<std::string> startCalls(int linkedFlag = 0, const std::string& product = "1") {
    return concat({loadCalls(linkedFlag, product), kNamed, {"ZafInit() = 1"}});
}

}  // namespace

TEST(Startup, LevelZeroWritesNothing) {
    TraceCapture trace;
    EXPECT_EQ(initialize(0), 32);
    EXPECT_EQ(trace.text(), "");
    EXPECT_EQ(bridgeState.initialized, 1);
}

TEST(Startup, LevelOneWritesTheThreeInformationLines) {
    TraceCapture trace;
    EXPECT_EQ(initialize(1), 32);
    // Equality of the whole list also shows that no debug line appears at level 1.
    EXPECT_EQ(trace.lines(), kInfoLines);
}

TEST(Startup, LevelTwoWritesTheWholeTrace) {
    TraceCapture trace;
    CallLog log;
    EXPECT_EQ(initialize(2, 1024, 64), 32);
    EXPECT_EQ(trace.lines(), wholeTrace());
    // The log shows the loader's flag as 0 although useLinked is 1 here: the flag is the reverse
    // of the argument.
    EXPECT_EQ(log.lines(), startCalls());
}

// useLinked 0 asks the loader for the linked library; any other value for the remote one.
struct LinkedCase {
    const char* name;
    jint useLinked;
    int linkedFlag;
};

class StartupLinked : public testing::TestWithParam<LinkedCase> {};

TEST_P(StartupLinked, AsksTheLoaderForTheLibrary) {
    TraceCapture trace;
    CallLog log;
    EXPECT_EQ(initializeWith(2, 1024, 64, newException(), nullptr, GetParam().useLinked), 32);
    EXPECT_EQ(trace.lines(), wholeTrace(GetParam().useLinked));
    // The trace keeps the caller's number while the loader sees only 0 or 1: useLinked -1 is
    // traced as -1 and loaded with flag 0, and useLinked 0 is loaded with flag 1.
    EXPECT_EQ(log.lines(), startCalls(GetParam().linkedFlag));
}

INSTANTIATE_TEST_SUITE_P(Flags, StartupLinked,
                         testing::Values(LinkedCase{"Zero", 0, 1}, LinkedCase{"One", 1, 0}, LinkedCase{"Two", 2, 0},
                                         LinkedCase{"MinusOne", -1, 0}),
                         CaseName());

TEST(Startup, FailureAtLevelZeroWritesNothing) {
    jobject exc = newException();
    TraceCapture trace;
    // The preload of 2048 is larger than the buffer of 1024, so the start is refused by its size
    // checks. The refusal reaches the caller through the result, and nothing is traced.
    EXPECT_EQ(initializeWith(0, 1024, 2048, exc), -1);
    EXPECT_EQ(trace.text(), "");
}

TEST(Startup, SecondCallWithHigherLevelTurnsTracingOnAndStops) {
    ASSERT_EQ(initialize(0), 32);
    // Capturing begins after the first start, so the trace holds the second call's lines alone.
    TraceCapture trace;
    // Nothing but the trace level is looked at: these sizes would be refused by a first start.
    EXPECT_EQ(initializeWith(2, 8, 4096, newException()), 32);
    EXPECT_EQ(trace.lines(), concat({kSizeLines, {"[DEBUGC] Already initialized.", "[DEBUGC]     Returning: 32"}}));
    // Level 2 switches on both flags, the information one included, although the first start had
    // left them off.
    EXPECT_EQ(bridgeState.traceDebug, 1);
    EXPECT_EQ(bridgeState.traceInfo, 1);
}

TEST(Startup, LowerLevelTurnsNothingOff) {
    ASSERT_EQ(initialize(2), 32);
    TraceCapture trace;
    // The flags set by the first start stay set, so this call still writes its debug lines
    // although it asks for level 0.
    EXPECT_EQ(initialize(0), 32);
    EXPECT_EQ(trace.lines(), concat({kSizeLines, {"[DEBUGC] Already initialized.", "[DEBUGC]     Returning: 32"}}));
}

TEST(Startup, SpecialOopsHoldTheSixteenFixedValues) {
    // The array is four longer than the values need, so the zeros expected at its end show that
    // the start does not write past the sixteenth.
    jlongArray special = newLongs(20);
    ASSERT_EQ(initializeWith(0, 1024, 64, newException(), special), 32);
    std::vector<jlong> expected = {10,   1189, 3613, 3,    7,    -536870912, 536870911, 38, 6, 1733,
                                   1045, 1049, 1197, 1209, 1213, 0,          0,         0,  0, 0};
    EXPECT_EQ(longs(special), expected);
}

TEST(Startup, ShortSpecialOopsArrayLeavesTheIndexErrorButCompletes) {
    // Three places cannot take sixteen values, so the copy into the array raises a Java exception.
    // The start does not treat that as a failure: it goes on, returns 32 and leaves the exception
    // for the caller.
    EXPECT_EQ(initializeWith(0, 1024, 64, newException(), newLongs(3)), 32);
    EXPECT_EQ(lastThrown, "java.lang.ArrayIndexOutOfBoundsException");
    EXPECT_EQ(bridgeState.initialized, 1);
}

TEST(Startup, NullSpecialOopsIsRefused) {
    jobject exc = newException();
    // Called directly because initializeWith would put an array in place of the null. The cast
    // gives the null the type of the native's parameter.
    EXPECT_EQ(callNative(Java_com_tesmar_tovizaf_ToviZafInterface__1initialize, 1, jstr("tests"), 1024, 64, 0,
                         static_cast<jlongArray>(nullptr), exc),
              -1);
    EXPECT_EQ(readException(exc), genericError("initialize(): specialOops is null"));
    EXPECT_EQ(bridgeState.initialized, 0);
}

TEST(Startup, PreloadBelowSixteenBecomesSixteen) {
    // A preload of 0 is raised to 16 bytes, which is 16 / 4 = 4 references. Negative sizes are not
    // raised but refused, as the size cases show.
    ASSERT_EQ(initialize(0, 1024, 0), 32);
    EXPECT_EQ(bridgeState.preloadSize, 16);
    EXPECT_EQ(bridgeState.preloadOops, 4);
}

TEST(Startup, BufferSizeSetsReferenceCapacity) {
    // 1023 / 4 is 255 with 3 bytes left over, and those hold no reference. The byte size itself is
    // kept as given and is not rounded.
    ASSERT_EQ(initialize(0, 1023, 64), 32);
    EXPECT_EQ(bridgeState.bufferSize, 1023);
    EXPECT_EQ(bridgeState.bufferOops, 255);
    EXPECT_NE(bridgeState.byteBuffer, nullptr);
    EXPECT_NE(bridgeState.oopBuffer, nullptr);
    EXPECT_NE(bridgeState.longBuffer, nullptr);
}

struct SizeCase {
    jint bufSize;
    jint preloadSize;
    const char* text;
};

class StartupSizes : public testing::TestWithParam<SizeCase> {};

TEST_P(StartupSizes, AreRefusedBeforeAnythingElse) {
    jobject exc = newException();
    EXPECT_EQ(initializeWith(0, GetParam().bufSize, GetParam().preloadSize, exc), -1);
    EXPECT_EQ(readException(exc), genericError(GetParam().text));
    EXPECT_EQ(bridgeState.initialized, 0);
    // Neither a buffer nor the client library's table may exist after a refusal. The table pointer
    // is still null because the library publishes it when loaded, so the size checks must come
    // before the load.
    EXPECT_EQ(bridgeState.byteBuffer, nullptr);
    EXPECT_EQ(rtlPrivZafRtlFuncs, nullptr) << "the client library was loaded";
}

// In the last case the preload of 0 counts as 16 once raised, which is more than 15. The expected
// text is still the one about the minimum buffer size, not the one about the preload exceeding it.
INSTANTIATE_TEST_SUITE_P(Refused, StartupSizes,
                         testing::Values(SizeCase{1024, 2048, "preloadSize exceeds bufSize"},
                                         SizeCase{1024, -1, "preloadSize must not be negative"},
                                         SizeCase{15, 0, "bufSize must be at least 16"}),
                         [](const testing::TestParamInfo<SizeCase>& param) { return std::to_string(param.index); });

struct VersionCase {
    const char* version;
    bool accepted;
};

class StartupVersions : public testing::TestWithParam<VersionCase> {};

// The accepted versions run from 6.7 to 6.9.999 as text, not as numbers. 6.10 is refused because
// '1' sorts before '7', and 6.9.9999 because it continues 6.9.999 and so sorts after it.
TEST_P(StartupVersions, AreComparedBytewise) {
    ZafRtlLoad(1, nullptr, nullptr, 0);  // publishes the table so that it can be wrapped
    gVersion = GetParam().version;
    // The replacement has to outlast the load that the start itself performs, so the table is
    // changed in place after a first load.
    table().ZafVersion = fakeVersion;
    jobject exc = newException();
    if (GetParam().accepted) {
        EXPECT_EQ(initializeWith(0, 1024, 64, exc), 32);
    } else {
        EXPECT_EQ(initializeWith(0, 1024, 64, exc), -1);
        EXPECT_EQ(readException(exc), genericError(std::string("Incorrect version of libtovizaf: built for 6.7, "
                                                               "running on ") +
                                                   GetParam().version));
    }
}

INSTANTIATE_TEST_SUITE_P(Window, StartupVersions,
                         testing::Values(VersionCase{"6.7", true}, VersionCase{"6.8.1", true},
                                         VersionCase{"6.9.999", true}, VersionCase{"6.10", false},
                                         VersionCase{"6.9.9999", false}, VersionCase{"6.6.4", false},
                                         VersionCase{"7.0", false}),
                         [](const testing::TestParamInfo<VersionCase>& param) {
                             // A test name may hold letters, digits and underscores only, so the
                             // dots are replaced: 6.9.999 becomes 6_9_999.
                             std::string name = param.param.version;
                             for (char& c : name) c = c == '.' ? '_' : c;
                             return name;
                         });

TEST(Startup, NullVersionFails) {
    ZafRtlLoad(1, nullptr, nullptr, 0);
    // A null answer must be caught before the version is compared or printed, and it has a message
    // of its own.
    table().ZafVersion = nullVersion;
    jobject exc = newException();
    EXPECT_EQ(initializeWith(0, 1024, 64, exc), -1);
    EXPECT_EQ(readException(exc), genericError("Failure of ZafVersion() call"));
}

TEST(Startup, WrongProductIsNamedThenRefused) {
    ZafRtlLoad(1, nullptr, nullptr, 0);
    gProduct = 2;
    table().ZafProductCode = fakeProduct;
    jobject exc = newException();
    TraceCapture trace;
    CallLog log;
    EXPECT_EQ(initializeWith(1, 1024, 64, exc), -1);
    // The version is still asked for after a wrong product, so that the information lines can show
    // both. The start then ends without naming the application or calling ZafInit.
    EXPECT_EQ(log.lines(), loadCalls(0, "2"));
    EXPECT_EQ(trace.lines(),
              (std::vector<std::string>{"[ INFO ]    QX/ZAF Product = QX/B", "[ INFO ]    QX/ZAF Version = 6.9.2",
                                        "[ INFO ]   TOVI/ZAF Version = 3.1.3"}));
    EXPECT_EQ(readException(exc), genericError("Incorrect version of libtovizaf loaded: wrong QX product"));
}

TEST(Startup, ProductWithoutNameIsShownAsUnknown) {
    ZafRtlLoad(1, nullptr, nullptr, 0);
    gProduct = 0x1FF;  // only the low 8 bits count: 255
    table().ZafProductCode = fakeProduct;
    TraceCapture trace;
    EXPECT_EQ(initializeWith(1, 1024, 64, newException()), -1);
    // The first line is enough here, as the other two do not depend on the product. The start is
    // refused because 255 is not product 1.
    EXPECT_EQ(trace.lines().at(0), "[ INFO ]    QX/ZAF Product = unknown");
}

// Only the low 8 bits are the product: 0x101 is product 1 and starts as it does.
TEST(Startup, ProductCodeCountsByItsLowEightBits) {
    ZafRtlLoad(1, nullptr, nullptr, 0);
    gProduct = 0x101;
    table().ZafProductCode = fakeProduct;
    TraceCapture trace;
    CallLog log;
    EXPECT_EQ(initializeWith(2, 1024, 64, newException()), 32);
    EXPECT_EQ(trace.lines(), wholeTrace());
    // 0x101 is 257 in the log, which records the number as returned. The trace checked above shows
    // 1, the value left after the high bits are dropped.
    EXPECT_EQ(log.lines(), startCalls(0, "257"));
}

TEST(Startup, FailedStartCanBeRetried) {
    ZafRtlLoad(1, nullptr, nullptr, 0);
    // The replaced function stays in the table for both starts, and gProduct alone decides their
    // outcome: 3 is refused, 1 is accepted.
    gProduct = 3;
    table().ZafProductCode = fakeProduct;
    ASSERT_EQ(initializeWith(0, 1024, 64, newException()), -1);
    jobject exc = newException();
    // Between the two starts the interface must count as not started, so a logout is refused by
    // that check before its session number matters.
    EXPECT_EQ(callNative(Java_com_tesmar_tovizaf_ToviZafInterface__1logout, 1, exc), -1);
    EXPECT_EQ(readException(exc), genericError("ZAF: Not initialized"));
    gProduct = 1;
    EXPECT_EQ(initializeWith(0, 1024, 64, newException()), 32);
    // A login shows that the second start left a usable interface and not just a good return
    // value.
    EXPECT_GE(login(), 1);
}

TEST(Startup, LoadFailureWithoutErrorReportsTheLoadersText) {
    zafStandInSettings()->loadFailure = "no database here";
    jobject exc = newException();
    TraceCapture trace;
    CallLog log;
    EXPECT_EQ(initializeWith(2, 1024, 64, exc), -1);
    EXPECT_EQ(readException(exc), genericError("ZafRtlLoad failure: no database here"));
    // After a failed load the start polls for an error. The poll finds none, so the loader's text
    // goes into a generic error.
    EXPECT_EQ(log.lines(), (std::vector<std::string>{"ZafRtlLoad(0, null, 256) = 0 -> 'no database here'", kNoError}));
    std::vector<std::string> expected = concat(
        {{"[DEBUGC]      ZafRtlLoad failure: no database here"},
         genericErrorLines("ZafRtlLoad failure: no database here"),
         {"[DEBUGC]     Generic Error return: ZafRtlLoad failure: no database here", "[DEBUGC]     Returning: -1"}});
    EXPECT_EQ(tailOf(trace.lines(), expected.size()), expected);
}

TEST(Startup, LoadFailureWithErrorReportsTheError) {
    zafStandInSettings()->loadFailure = "no database here";
    // With this set, the failed load also leaves an error to poll, and that error's number and
    // message replace the generic text.
    zafStandInSettings()->loadFailureRaises = 1;
    jobject exc = newException();
    TraceCapture trace;
    CallLog log;
    EXPECT_EQ(initializeWith(2, 1024, 64, exc), -1);
    EXPECT_EQ(log.lines(), (std::vector<std::string>{"ZafRtlLoad(0, null, 256) = 0 -> 'no database here'",
                                                     "ZafPollError() = 1 -> 4002"}));
    ExceptionRecord record = readException(exc);
    EXPECT_EQ(record.number, 4002);
    EXPECT_EQ(record.message, "client library load failed: no database here");
    // No session exists yet: the error's session is -1.
    std::vector<std::string> expected =
        concat({errorBlockLines(4002, record.message, static_cast<long>(record.category),
                                static_cast<long>(record.context), 0, {}),
                {"[DEBUGC]     Session: -1", "[DEBUGC]     Returning: -1"}});
    EXPECT_EQ(tailOf(trace.lines(), expected.size()), expected);
}

TEST(Startup, InitFailureWithoutError) {
    ZafRtlLoad(1, nullptr, nullptr, 0);
    table().ZafInit = initFails;
    jobject exc = newException();
    CallLog log;
    EXPECT_EQ(initializeWith(0, 1024, 64, exc), -1);
    EXPECT_EQ(readException(exc), genericError("ZafInit failure"));
    // The log goes through naming and ends at the poll after the failed ZafInit, so nothing more
    // is asked of the library once it has refused.
    EXPECT_EQ(log.lines(), concat({loadCalls(), kNamed, {"ZafInit() = 0", kNoError}}));
}

TEST(Startup, InitFailureWithErrorShowsSessionMinusOne) {
    ZafRtlLoad(1, nullptr, nullptr, 0);
    table().ZafInit = initFailsWithError;
    jobject exc = newException();
    TraceCapture trace;
    CallLog log;
    EXPECT_EQ(initializeWith(2, 1024, 64, exc), -1);
    EXPECT_EQ(log.lines(), concat({loadCalls(), kNamed, {"ZafInit() = 0", "ZafPollError() = 1 -> 4777"}}));
    EXPECT_EQ(readException(exc).message, "init refused");
    // The expected tail starts at the line before ZafInit, which shows that nothing is traced
    // between that line and the error's block.
    std::vector<std::string> expected = concat({{"[DEBUGC]      Ready to ZafInit.."},
                                                errorBlockLines(4777, "init refused", 3613, 10, 0, {}),
                                                {"[DEBUGC]     Session: -1", "[DEBUGC]     Returning: -1"}});
    EXPECT_EQ(tailOf(trace.lines(), expected.size()), expected);
}

TEST(Startup, NullAppNameSkipsNamingTheApplication) {
    jobject exc = newException();
    TraceCapture trace;
    CallLog log;
    // Called directly because initializeWith passes an application name in every case.
    EXPECT_EQ(callNative(Java_com_tesmar_tovizaf_ToviZafInterface__1initialize, 1, static_cast<jstring>(nullptr), 1024,
                         64, 2, newLongs(16), exc),
              32);
    for (const std::string& line : trace.lines()) EXPECT_EQ(line.find("ZafInitAppName"), std::string::npos);
    // kNamed is left out between loading and ZafInit: a missing name drops one step and the start
    // still succeeds.
    EXPECT_EQ(log.lines(), concat({loadCalls(), {"ZafInit() = 1"}}));
}

TEST(StartupMissingField, ReportClassWithoutAFieldIsRefused) {
    useClassPath(TOVIZAF_MISSING_FIELD_CLASSPATH);
    jobject exc = newException();
    // valueLongs is the sixteenth name in fieldLines, ahead of number, message and the other
    // fields of the exception record, so the start stops before it has looked those up.
    EXPECT_EQ(initializeWith(0, 1024, 64, exc), -1);
    // The exception record's own field IDs were not cached yet: the error still arrives.
    EXPECT_EQ(readException(exc), genericError("JNI/Initialize: Field setup error on valueLongs"));
    // The Java error from the failed lookup is reported as well as the filled record, so the
    // caller has two signs of the failure besides the result.
    EXPECT_EQ(lastThrown, "java.lang.NoSuchFieldError");
    EXPECT_EQ(bridgeState.initialized, 0);
}
