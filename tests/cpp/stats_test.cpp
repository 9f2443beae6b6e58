// The statistics natives: each only says that the interface does not exist here.
#include <gtest/gtest.h>

#include <functional>
#include <thread>

#include "harness.h"

using namespace harness;

namespace {

// Used both for the record and for the traced lines, so the two cannot drift apart in these tests.
const char* const kText = "VELT Interface not defined for 32-bit";

// Every statistics native, with arbitrary arguments before exc (nulls included).
std::vector<std::function<jint(jobject)>> allStatisticsNatives() {
    // Wrapping the calls gives natives with different parameters one shape, a function of exc
    // alone. The arguments fixed here, such as a null array or session -5, must make no difference
    // to the answer. A new statistics native belongs in this list to be covered by the loops
    // below.
    return {
        [](jobject exc) { return callNative(Java_com_tesmar_tovizaf_ToviZafInterface__1VELTinitialize, exc); },
        [](jobject exc) {
            return callNative(Java_com_tesmar_tovizaf_ToviZafInterface__1VELTstatNames,
                              static_cast<jobjectArray>(nullptr), exc);
        },
        [](jobject exc) { return callNative(Java_com_tesmar_tovizaf_ToviZafInterface__1VELTattach, -5, exc); },
        [](jobject exc) { return callNative(Java_com_tesmar_tovizaf_ToviZafInterface__1VELTdetach, exc); },
        [](jobject exc) {
            return callNative(Java_com_tesmar_tovizaf_ToviZafInterface__1VELTsampleStats,
                              newRecord("com/tesmar/tovizaf/ToviZafCacheStats"), exc);
        },
        [](jobject exc) {
            return callNative(Java_com_tesmar_tovizaf_ToviZafInterface__1VELTgetStats, 3, static_cast<jlong>(-1), exc);
        },
    };
}

}  // namespace

TEST(Statistics, EachAnswersNotDefinedTwice) {
    ASSERT_EQ(initialize(), 32);
    for (auto& native : allStatisticsNatives()) {
        for (int round = 0; round < 2; ++round) {
            // A fresh record for each round, so that what the first call wrote cannot make the
            // second one pass.
            jobject exc = newException();
            EXPECT_EQ(native(exc), -1);
            EXPECT_EQ(readException(exc), genericError(kText));
        }
    }
}

TEST(Statistics, BeforeStartupTheyStillAnswer) {
    // No start comes first, so the record has to be filled without field IDs cached by one.
    for (auto& native : allStatisticsNatives()) {
        jobject exc = newException();
        EXPECT_EQ(native(exc), -1);
        EXPECT_EQ(readException(exc), genericError(kText));
    }
}

TEST(Statistics, TraceShowsTheGenericErrorAndReturn) {
    ASSERT_EQ(initialize(2), 32);
    // Capturing begins after the start, whose own level 2 trace would otherwise come first.
    TraceCapture trace;
    EXPECT_EQ(callNative(Java_com_tesmar_tovizaf_ToviZafInterface__1VELTdetach, newException()), -1);
    std::vector<std::string> expected = genericErrorLines(kText);
    expected.push_back(std::string("[DEBUGC]     Generic Error return: ") + kText);
    expected.push_back("[DEBUGC]     Returning: -1");
    EXPECT_EQ(trace.lines(), expected);
}

TEST(Statistics, LeaveNoErrorAndNoSessionChange) {
    ASSERT_EQ(initialize(), 32);
    jint session = login();
    EXPECT_EQ(callNative(Java_com_tesmar_tovizaf_ToviZafInterface__1VELTattach, 1, newException()), -1);
    ZafErrorRecord error;
    // 0 means that no error is waiting, so the refusal is the bridge's own and leaves nothing
    // behind in the client library. The logout below shows that the session is still usable.
    EXPECT_EQ(original().ZafPollError(&error), 0);
    EXPECT_EQ(original().ZafCurrentSession(), session);
    EXPECT_EQ(callNative(Java_com_tesmar_tovizaf_ToviZafInterface__1logout, session, newException()), 0);
}

TEST(Statistics, AnotherThreadGetsTheSameAnswer) {
    ASSERT_EQ(initialize(), 32);
    // Zero values make the checks after the join fail if the thread gives up early, since an
    // ASSERT in the lambda leaves the lambda only.
    ExceptionRecord record{};
    jint result = 0;
    std::thread other([&] {
        JNIEnv* threadEnv = nullptr;
        // A JNIEnv belongs to one thread, so this one has to attach to get its own. The record is
        // also made here, because a local reference is valid only in the thread that created it.
        ASSERT_EQ(vm()->AttachCurrentThread(reinterpret_cast<void**>(&threadEnv), nullptr), JNI_OK);
        jclass cls = threadEnv->FindClass("com/tesmar/tovizaf/ToviZafException");
        jobject exc = threadEnv->AllocObject(cls);
        result = Java_com_tesmar_tovizaf_ToviZafInterface__1VELTinitialize(threadEnv, nullptr, exc);
        // Field IDs, unlike references, may be used from other threads. They come from the start
        // at the top of the test, which must therefore run first.
        auto message = static_cast<jstring>(threadEnv->GetObjectField(exc, bridgeState.fieldIds.exception[EF_MESSAGE]));
        const char* chars = threadEnv->GetStringUTFChars(message, nullptr);
        // The text has to be taken before the release, after which chars may no longer be read.
        record.message = chars;
        threadEnv->ReleaseStringUTFChars(message, chars);
        record.number = threadEnv->GetIntField(exc, bridgeState.fieldIds.exception[EF_NUMBER]);
        vm()->DetachCurrentThread();
    });
    // The join comes before the checks because the thread writes result and record without a lock.
    other.join();
    EXPECT_EQ(result, -1);
    EXPECT_EQ(record.number, 2318);
    EXPECT_EQ(record.message, kText);
}
