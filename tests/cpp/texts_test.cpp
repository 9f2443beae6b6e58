// Texts of the client library reach Java as well-formed modified UTF-8, and the fatal flag as
// Java's boolean, whatever bytes and words the client library answers.
#include <gtest/gtest.h>

#include <string>

#include "harness.h"
#include "records.h"

using namespace harness;

namespace {

// String.equals: the Java string itself is compared, not bytes that JNI gives back.
bool javaEquals(jobject actual, const std::u16string& expected) {
    JNIEnv* e = jni();
    jclass stringClass = e->FindClass("java/lang/String");
    jmethodID equals = e->GetMethodID(stringClass, "equals", "(Ljava/lang/Object;)Z");
    const bool same = e->CallBooleanMethod(jstrUtf16(expected), equals, actual);
    if (e->ExceptionCheck()) std::abort();
    e->DeleteLocalRef(stringClass);
    return same;
}

jobject messageOf(jobject exc) {
    return jni()->GetObjectField(exc, bridgeState.fieldIds.exception[EF_MESSAGE]);
}

jint checkErrors(jint session, jobject exc) {
    return callNative(Java_com_tesmar_tovizaf_ToviZafInterface__1checkErrors, session, exc);
}

struct TextCase {
    const char* name;
    std::string raised;  // the bytes the client library writes into the record
    std::u16string expected;
};

const TextCase kTextCases[] = {
    {"CutInsideATwoByteCharacter", std::string(402, 'a') + "\xC3\xA9", std::u16string(402, u'a')},
    {"CutInsideAFourByteCharacter", std::string(401, 'a') + "\xF0\x9F\x98\x80", std::u16string(401, u'a')},
    {"FourByteCharacterAsASurrogatePair", "x\xF0\x9F\x98\x80y", u"x\U0001F600y"},
    {"TwoAndThreeByteCharactersAsTheyAre", "\xC3\xA9\xE2\x82\xAC", u"\u00E9\u20AC"},
    {"InvalidByte",
     "a\xFF"
     "b",
     u"a\uFFFDb"},
    {"LoneContinuationByte",
     "a\x80"
     "b",
     u"a\uFFFDb"},
    {"OverlongForm",
     "\xC1\xBF"
     "b",
     u"\uFFFD\uFFFDb"},
    {"LeadWithoutItsContinuation",
     "\xC3"
     "b",
     u"\uFFFDb"},
    {"AboveTheLastCodePoint", "\xF4\x90\x80\x80", u"\uFFFD\uFFFD\uFFFD\uFFFD"},
    {"ModifiedUtf8sOwnNul",
     "a\xC0\x80"
     "b",
     std::u16string(u"a\0b", 3)},
    {"SurrogatePairAsJavaWritesIt", "\xED\xA0\xBD\xED\xB8\x80", u"\U0001F600"},
    {"OverlongThreeByteForm", "\xE0\x9F\xBF", u"\uFFFD\uFFFD\uFFFD"},
    {"OverlongFourByteForm", "\xF0\x8F\xBF\xBF", u"\uFFFD\uFFFD\uFFFD\uFFFD"},
    {"OverlongNulOtherThanModifiedUtf8s", "\xC0\x81", u"\uFFFD\uFFFD"},
    {"LeadAboveTheLastCodePoint", "\xF5\x80\x80\x80", u"\uFFFD\uFFFD\uFFFD\uFFFD"},
    {"LastCodePoint", "\xF4\x8F\xBF\xBF", u"\U0010FFFF"},
    // Each of the record's 403 bytes becomes three: the Java text is three times as long.
    {"GrowsThreefold", std::string(403, '\xFF'), std::u16string(403, u'\uFFFD')},
};

class ClientTexts : public testing::TestWithParam<TextCase> {};

TEST_P(ClientTexts, ArriveAsTheExpectedJavaString) {
    ASSERT_EQ(initialize(), 32);
    jint session = login();
    zafStandInRaise(4600, GetParam().raised.c_str(), 0, nullptr);
    jobject exc = newException();
    ASSERT_EQ(checkErrors(session, exc), -1);
    EXPECT_TRUE(javaEquals(messageOf(exc), GetParam().expected)) << stringField(exc, "message");
    EXPECT_EQ(intField(exc, "number"), 4600);
}

INSTANTIATE_TEST_SUITE_P(Texts, ClientTexts, testing::ValuesIn(kTextCases),
                         [](const testing::TestParamInfo<TextCase>& param) { return std::string(param.param.name); });

// The library's own texts keep their bytes, and a text that came from Java arrives as it left.
TEST(Texts, TheLibrarysOwnAndJavasTextsAreUnchanged) {
    ASSERT_EQ(initialize(), 32);
    jobject exc = newException();
    EXPECT_EQ(checkErrors(99, exc), -1);
    EXPECT_EQ(readException(exc).message, "no such session: 99");
    EXPECT_EQ(callNative(Java_com_tesmar_tovizaf_ToviZafInterface__1setup, login(), nullptr, exc), -1);
    EXPECT_EQ(readException(exc), genericError("setup(): report is null"));
}

int32_t gFatalWord = 0;
int pollWithFatalWord(ZafErrorRecord* error) {
    if (!original().ZafPollError(error)) return 0;
    error->fatal = static_cast<uint32_t>(gFatalWord);
    return 1;
}

// Java receives the low 8 bits: any of them set is fatal.
TEST(Texts, FatalIsTrueForEveryNonzeroLowByte) {
    ASSERT_EQ(initialize(), 32);
    jint session = login();
    table().ZafPollError = pollWithFatalWord;
    const struct {
        int32_t word;
        bool fatal;
    } cases[] = {{0, false}, {1, true}, {2, true}, {0x80, true}, {0xFF, true}, {0x100, false}, {0x201, true}};
    for (const auto& c : cases) {
        gFatalWord = c.word;
        zafStandInRaise(4601, "fatal or not", 0, nullptr);
        jobject exc = newException();
        setBoolField(exc, "fatal", !c.fatal);
        ASSERT_EQ(checkErrors(session, exc), -1);
        EXPECT_EQ(readException(exc), (ExceptionRecord{4601, "fatal or not", 3613, 10, c.fatal, 0, {}})) << c.word;
    }
}

const char* gVersion = nullptr;
const char* answerVersion() {
    return gVersion;
}

TEST(Texts, TheVersionArrivesAsModifiedUtf8) {
    ASSERT_EQ(initialize(), 32);
    gVersion = "6.9.2 \xF0\x9F\x98\x80 \xFF";
    table().ZafVersion = answerVersion;
    jobjectArray holder = newObjects(1);
    jobject exc = newException();
    ASSERT_EQ(callNative(Java_com_tesmar_tovizaf_ToviZafInterface__1zafVersion, holder, exc), 0);
    EXPECT_TRUE(javaEquals(jni()->GetObjectArrayElement(holder, 0), u"6.9.2 \U0001F600 \uFFFD"));
}

// Start-up's failure texts end in the client library's text, cut on a character boundary.
TEST(Texts, TheLoadersReasonIsCutOnACharacterBoundary) {
    std::string reason;
    for (int i = 0; i < 200; ++i) reason += "\xC3\xA9";  // the loader's 255 bytes end inside one
    zafStandInSettings()->loadFailure = reason.c_str();
    jobject exc = newException();
    ASSERT_EQ(initialize(0, 1024, 64, exc), -1);
    std::u16string expected = u"ZafRtlLoad failure: " + std::u16string(127, u'\u00E9');
    EXPECT_TRUE(javaEquals(messageOf(exc), expected)) << stringField(exc, "message");
    zafStandInSettings()->loadFailure = nullptr;
}

TEST(Texts, AVersionOutsideTheWindowIsCutOnACharacterBoundary) {
    std::string version = "7";
    for (int i = 0; i < 200; ++i) version += "\xC3\xA9";
    gVersion = version.c_str();
    ZafRtlLoad(1, nullptr, nullptr, 0);
    table().ZafVersion = answerVersion;
    jobject exc = newException();
    ASSERT_EQ(initialize(0, 1024, 64, exc), -1);
    const std::string prefix = "Incorrect version of libtovizaf: built for 6.7, running on 7";
    // 299 bytes in all: what is left after the prefix holds whole two-byte characters only.
    const size_t characters = (299 - prefix.size()) / 2;
    std::u16string expected(prefix.begin(), prefix.end());
    expected += std::u16string(characters, u'\u00E9');
    EXPECT_TRUE(javaEquals(messageOf(exc), expected)) << stringField(exc, "message");
}

// U+1F600 at every place around a cut: as UTF-8's four bytes, and as the surrogate pair of
// modified UTF-8 (how the client library quotes a text that came from Java). What is kept holds
// the character whole or not at all.
struct Form {
    const char* name;
    std::string bytes;
};
const Form kForms[] = {{"Utf8", "\xF0\x9F\x98\x80"}, {"ModifiedUtf8", "\xED\xA0\xBD\xED\xB8\x80"}};

// The text with the character after `before` letters a, then letters b to make it `total` bytes.
std::string textAround(size_t before, const std::string& character, size_t total) {
    return std::string(before, 'a') + character + std::string(total - before - character.size(), 'b');
}
// The same text as Java receives it, held in `room` bytes where the character takes
// `characterBytes` and the whole text `total`.
std::u16string javaAround(size_t before, size_t characterBytes, size_t room, size_t total) {
    if (before + characterBytes > room) return std::u16string(before, u'a');
    return std::u16string(before, u'a') + u"\U0001F600" +
           std::u16string(std::min(total, room) - before - characterBytes, u'b');
}

// The client library's record holds 403 bytes of a longer text: the trace's Message line shows
// the record as the bridge keeps it, which Java receives.
TEST(Texts, AClientTextCutToTheRecordKeepsWholeCharacters) {
    ASSERT_EQ(records::startSession({.debugLevel = 2}), 1);
    constexpr size_t kRoom = 403;
    for (const Form& form : kForms) {
        for (size_t before = kRoom - 8; before <= kRoom; ++before) {
            const std::string raised = textAround(before, form.bytes, kRoom + 10);
            zafStandInRaise(4600, raised.c_str(), 0, nullptr);
            jobject exc = newException();
            TraceCapture trace;
            ASSERT_EQ(checkErrors(1, exc), -1);
            const bool fits = before + form.bytes.size() <= kRoom;
            const std::string stored = fits ? raised.substr(0, kRoom) : std::string(before, 'a');
            std::vector<std::string> expected = {"[DEBUGC] CheckErrors: 1"};
            for (const std::string& line : errorBlockLines(4600, stored, 3613, 10, 0, {})) expected.push_back(line);
            expected.insert(expected.end(), {"[DEBUGC]     Session: 1", "[DEBUGC]     Returning: -1"});
            EXPECT_EQ(trace.lines(), expected) << form.name << " after " << before;
            EXPECT_TRUE(javaEquals(messageOf(exc), javaAround(before, form.bytes.size(), kRoom, kRoom + 10)))
                << form.name << " after " << before << ": " << stringField(exc, "message");
        }
    }
}

// The version reaches Java in at most 1,023 bytes of modified UTF-8, where the four bytes of
// UTF-8 take six.
TEST(Texts, TheVersionIsCutToWholeCharacters) {
    ASSERT_EQ(initialize(), 32);
    table().ZafVersion = answerVersion;
    constexpr size_t kRoom = 1023;
    for (const Form& form : kForms) {
        for (size_t before = kRoom - 8; before <= kRoom; ++before) {
            const std::string version = textAround(before, form.bytes, kRoom + 10);
            gVersion = version.c_str();
            jobjectArray holder = newObjects(1);
            ASSERT_EQ(callNative(Java_com_tesmar_tovizaf_ToviZafInterface__1zafVersion, holder, newException()), 0);
            const size_t javaTotal = kRoom + 10 - form.bytes.size() + 6;
            EXPECT_TRUE(javaEquals(jni()->GetObjectArrayElement(holder, 0), javaAround(before, 6, kRoom, javaTotal)))
                << form.name << " after " << before;
        }
    }
}

}  // namespace
