// _getBytes and _putBytes: a range of an object's bytes to and from a Java byte[]. The client
// library reads into and writes from byteBuffer, which the count limit of bufferSize fits, and
// only the range asked for is copied between it and the array: the cost follows the count, and
// the rest of the array is never read or written, whatever its length.
#include <algorithm>

#include "com_tesmar_tovizaf_ToviZafInterface.h"
#include "ranges.h"

namespace {

constexpr RangeNames kGetBytes = {
    {"getBytes", "numBytes", "bytes", false, ArrayUse::Region}, "getBytes", "getBytes(): target has no reference"};
constexpr RangeNames kPutBytes = {
    {"putBytes", "numBytes", "bytes", false, ArrayUse::Region}, "putBytes", "putBytes(): target has no reference"};

// Copies the first `count` elements of the array into byteBuffer (the count was checked
// against bufferSize and the array's length). False: the VM refused, its exception held.
bool takeBytes(jbyteArray array, jint count) {
    if (count <= 0) return true;
    env()->GetByteArrayRegion(array, 0, count, reinterpret_cast<jbyte*>(bridgeState.byteBuffer));
    return !holdPendingException();
}

// Copies the bytes the client library delivered into byteBuffer to the start of the array,
// never more than were asked for, whatever its answer says. False: the VM refused, its
// exception held.
bool deliverBytes(jbyteArray array, int32_t delivered, jint asked) {
    const jsize count = std::clamp<int32_t>(delivered, 0, asked);
    if (count <= 0) return true;
    env()->SetByteArrayRegion(array, 0, count, reinterpret_cast<const jbyte*>(bridgeState.byteBuffer));
    return !holdPendingException();
}

}  // namespace

JNIEXPORT jint JNICALL Java_com_tesmar_tovizaf_ToviZafInterface__1getBytes(JNIEnv* callEnv, jclass, jint session,
                                                                           jobject target, jlong startIndex,
                                                                           jint numBytes, jbyteArray bytes,
                                                                           jobject exc) {
    NativeCall call(callEnv, exc);
    if (call.refused()) return RC_FAILED;
    OopType oop;
    ReturnCode code = checkRange(kGetBytes, session, startIndex, numBytes, bridgeState.bufferSize, bytes, exc);
    if (code == RC_OK) code = targetOf(kGetBytes, session, target, &oop, exc);
    if (code != RC_OK) return code;

    const int32_t fetched = zaf().ZafReadBytes(oop, static_cast<int32_t>(startIndex), bridgeState.byteBuffer, numBytes);
    if (pollPendingError(exc)) return failReported(session);
    debugTrace("     fetchedBytes = %d\n", static_cast<int>(fetched));
    // The bytes delivered reach the array even when they are fewer than asked for.
    if (!deliverBytes(bytes, fetched, numBytes)) return failAllocation();
    if (fetched != numBytes) return failGeneric(exc, "Number of bytes fetched does not match request");
    debugTrace("%s completed.\n", kGetBytes.count.native);
    return returnWith(fetched);
}

JNIEXPORT jint JNICALL Java_com_tesmar_tovizaf_ToviZafInterface__1putBytes(JNIEnv* callEnv, jclass, jint session,
                                                                           jobject target, jlong startIndex,
                                                                           jint numBytes, jbyteArray bytes,
                                                                           jobject exc) {
    NativeCall call(callEnv, exc);
    if (call.refused()) return RC_FAILED;
    OopType oop;
    ReturnCode code = checkRange(kPutBytes, session, startIndex, numBytes, bridgeState.bufferSize, bytes, exc);
    if (code == RC_OK) code = targetOf(kPutBytes, session, target, &oop, exc);
    if (code != RC_OK) return code;

    if (!takeBytes(bytes, numBytes)) return failAllocation();
    zaf().ZafWriteBytes(NIL_OOP, oop, static_cast<int32_t>(startIndex), bridgeState.byteBuffer, numBytes);
    if (pollPendingError(exc)) return failReported(session);
    debugTrace("%s completed.\n", kPutBytes.count.native);
    return returnWith(RC_OK);
}
