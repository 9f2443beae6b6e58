// Natives of this subsystem that are not built yet: each runs the call frame and then
// refuses with a generic error that names it.
#include "com_tesmar_tovizaf_ToviZafInterface.h"
#include "frame.h"

JNIEXPORT jint JNICALL Java_com_tesmar_tovizaf_ToviZafInterface__1getBytes(JNIEnv* callEnv, jclass, jint session, jobject, jlong startIndex, jint count, jbyteArray, jobject exc) {
    debugTrace("%d: getBytes start %lld num %d\n", static_cast<int>(session), static_cast<long long>(startIndex), static_cast<int>(count));
    NativeCall call(callEnv);
    if (!enterSession(session, exc)) return RC_FAILED;
    return failGeneric(exc, "getBytes(): not available in this build");
}

JNIEXPORT jint JNICALL Java_com_tesmar_tovizaf_ToviZafInterface__1putBytes(JNIEnv* callEnv, jclass, jint session, jobject, jlong startIndex, jint count, jbyteArray, jobject exc) {
    debugTrace("%d: putBytes start %lld num %d\n", static_cast<int>(session), static_cast<long long>(startIndex), static_cast<int>(count));
    NativeCall call(callEnv);
    if (!enterSession(session, exc)) return RC_FAILED;
    return failGeneric(exc, "putBytes(): not available in this build");
}

JNIEXPORT jint JNICALL Java_com_tesmar_tovizaf_ToviZafInterface__1getObjs(JNIEnv* callEnv, jclass, jint session, jobject, jlong startIndex, jint count, jobjectArray, jobject exc) {
    debugTrace("%d: GetObjs start %lld num %d\n", static_cast<int>(session), static_cast<long long>(startIndex), static_cast<int>(count));
    NativeCall call(callEnv);
    if (!enterSession(session, exc)) return RC_FAILED;
    return failGeneric(exc, "getObjs(): not available in this build");
}

JNIEXPORT jint JNICALL Java_com_tesmar_tovizaf_ToviZafInterface__1putObjs(JNIEnv* callEnv, jclass, jint session, jobject, jlong startIndex, jint count, jobjectArray, jobject exc) {
    debugTrace("%d: putObjs start %lld num %d\n", static_cast<int>(session), static_cast<long long>(startIndex), static_cast<int>(count));
    NativeCall call(callEnv);
    if (!enterSession(session, exc)) return RC_FAILED;
    return failGeneric(exc, "putObjs(): not available in this build");
}

JNIEXPORT jint JNICALL Java_com_tesmar_tovizaf_ToviZafInterface__1getNamedObjs(JNIEnv* callEnv, jclass, jint session, jobject, jlong startIndex, jint count, jobjectArray, jobject exc) {
    debugTrace("%d: getNamedObjs start %lld num %d\n", static_cast<int>(session), static_cast<long long>(startIndex), static_cast<int>(count));
    NativeCall call(callEnv);
    if (!enterSession(session, exc)) return RC_FAILED;
    return failGeneric(exc, "getNamedObjs(): not available in this build");
}

JNIEXPORT jint JNICALL Java_com_tesmar_tovizaf_ToviZafInterface__1putNamedObjs(JNIEnv* callEnv, jclass, jint session, jobject, jlong startIndex, jint count, jobjectArray, jobject exc) {
    debugTrace("%d: putNamedObjs start %lld num %d\n", static_cast<int>(session), static_cast<long long>(startIndex), static_cast<int>(count));
    NativeCall call(callEnv);
    if (!enterSession(session, exc)) return RC_FAILED;
    return failGeneric(exc, "putNamedObjs(): not available in this build");
}
