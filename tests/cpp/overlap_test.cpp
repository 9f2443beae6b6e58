// A call that reaches the library while another is inside it is refused in its own record,
// and the call inside finishes as if the other had never come.
#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

#include "harness.h"

using namespace harness;

namespace {

constexpr const char* kOverlap = "ZAF: another call is in progress; calls must not overlap";

// The first call waits inside the client library until the second has been answered.
std::mutex gMutex;
std::condition_variable gChanged;
bool gInside = false;
bool gSecondDone = false;

int32_t readBytesWhileTheOtherCalls(OopType oop, int32_t index, void* dest, int32_t count) {
    std::unique_lock<std::mutex> lock(gMutex);
    // Only the first call waits: a second one let in by mistake goes on, and shows.
    if (!gInside) {
        gInside = true;
        gChanged.notify_all();
        gChanged.wait_for(lock, std::chrono::seconds(30), [] { return gSecondDone; });
    }
    return original().ZafReadBytes(oop, index, dest, count);
}

jobject global(jobject local) {
    return jni()->NewGlobalRef(local);
}

jbyteArray bytesOf(const char* text, jsize length) {
    jbyteArray array = jni()->NewByteArray(length);
    jni()->SetByteArrayRegion(array, 0, length, reinterpret_cast<const jbyte*>(text));
    return array;
}

std::string text(jbyteArray array) {
    std::vector<jbyte> bytes(static_cast<size_t>(jni()->GetArrayLength(array)));
    jni()->GetByteArrayRegion(array, 0, static_cast<jsize>(bytes.size()), bytes.data());
    return std::string(bytes.begin(), bytes.end());
}

jint getBytes(JNIEnv* e, jint session, jobject target, jbyteArray bytes, jobject exc) {
    return Java_com_tesmar_tovizaf_ToviZafInterface__1getBytes(e, interfaceClass(), session, target, 1,
                                                               e->GetArrayLength(bytes), bytes, exc);
}

}  // namespace

TEST(Overlap, LaterCallsAreRefusedAndTheFirstFinishesUntouched) {
    ASSERT_EQ(initialize(2), 32);
    const jint session = login();
    const OopType string = table().ZafNewObject(1169);
    table().ZafWriteBytes(10, string, 1, "hello", 5);
    jobject target = global(newReport());
    setByteField(target, "objType", 0);
    setLongField(target, "oop", string);

    // What the first call writes and answers when it is alone.
    jobject aloneExc = newException();
    jbyteArray aloneBytes = jni()->NewByteArray(5);
    TraceCapture aloneTrace;
    ASSERT_EQ(callNative(Java_com_tesmar_tovizaf_ToviZafInterface__1getBytes, session, target, jlong{1}, 5, aloneBytes,
                         aloneExc),
              5);
    const std::vector<std::string> alone = aloneTrace.lines();

    table().ZafReadBytes = readBytesWhileTheOtherCalls;
    jobject secondExc = global(newException());
    auto secondBytes = static_cast<jbyteArray>(global(bytesOf("-----", 5)));
    jint secondResult = 0;
    jobject thirdExc = global(newException());
    auto thirdBytes = static_cast<jbyteArray>(global(bytesOf("=====", 5)));
    jint thirdResult = 0;
    std::thread other([&] {
        JNIEnv* e = nullptr;
        if (vm()->AttachCurrentThread(reinterpret_cast<void**>(&e), nullptr) != JNI_OK) std::abort();
        {
            std::unique_lock<std::mutex> lock(gMutex);
            gChanged.wait(lock, [] { return gInside; });
        }
        secondResult = getBytes(e, session, target, secondBytes, secondExc);
        // A third while the first is still inside: the refusal gave back no claim.
        thirdResult = getBytes(e, session, target, thirdBytes, thirdExc);
        {
            std::lock_guard<std::mutex> lock(gMutex);
            gSecondDone = true;
        }
        gChanged.notify_all();
        vm()->DetachCurrentThread();
    });
    jobject firstExc = newException();
    jbyteArray firstBytes = jni()->NewByteArray(5);
    TraceCapture trace;
    const jint firstResult = callNative(Java_com_tesmar_tovizaf_ToviZafInterface__1getBytes, session, target, jlong{1},
                                        5, firstBytes, firstExc);
    other.join();

    EXPECT_EQ(firstResult, 5);
    EXPECT_EQ(text(firstBytes), "hello");
    EXPECT_EQ(trace.lines(), alone);  // the refused call wrote no line
    EXPECT_EQ(readException(firstExc), readException(aloneExc));
    EXPECT_EQ(secondResult, -1);
    EXPECT_EQ(readException(secondExc), genericError(kOverlap));
    EXPECT_EQ(text(secondBytes), "-----");
    EXPECT_EQ(thirdResult, -1);
    EXPECT_EQ(readException(thirdExc), genericError(kOverlap));
    EXPECT_EQ(text(thirdBytes), "=====");

    // The claim was given back: the other thread's next call is served.
    table().ZafReadBytes = original().ZafReadBytes;
    jint later = 0;
    std::thread again([&] {
        JNIEnv* e = nullptr;
        if (vm()->AttachCurrentThread(reinterpret_cast<void**>(&e), nullptr) != JNI_OK) std::abort();
        later = getBytes(e, session, target, secondBytes, secondExc);
        vm()->DetachCurrentThread();
    });
    again.join();
    EXPECT_EQ(later, 5);
    EXPECT_EQ(text(secondBytes), "hello");
}
