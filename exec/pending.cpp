// Natives of this subsystem that are not built yet: each runs the call frame and then
// refuses with a generic error that names it.
#include "com_tesmar_tovizaf_ToviZafInterface.h"
#include "frame.h"

JNIEXPORT jint JNICALL Java_com_tesmar_tovizaf_ToviZafInterface__1executeStr(JNIEnv* callEnv, jclass, jint session, jstring, jobject exc) {
    debugTrace("ExecuteStr: %d\n", static_cast<int>(session));
    NativeCall call(callEnv);
    if (!enterSession(session, exc)) return RC_FAILED;
    return failGeneric(exc, "executeStr(): not available in this build");
}

JNIEXPORT jint JNICALL Java_com_tesmar_tovizaf_ToviZafInterface__1executeObj(JNIEnv* callEnv, jclass, jint session, jobject, jobject exc) {
    debugTrace("ExecuteObj: %d\n", static_cast<int>(session));
    NativeCall call(callEnv);
    if (!enterSession(session, exc)) return RC_FAILED;
    return failGeneric(exc, "executeObj(): not available in this build");
}

JNIEXPORT jint JNICALL Java_com_tesmar_tovizaf_ToviZafInterface__1perform(JNIEnv* callEnv, jclass, jint session, jobject, jstring, jobjectArray, jint, jobject exc) {
    debugTrace("Perform: %d\n", static_cast<int>(session));
    NativeCall call(callEnv);
    if (!enterSession(session, exc)) return RC_FAILED;
    return failGeneric(exc, "perform(): not available in this build");
}

JNIEXPORT jint JNICALL Java_com_tesmar_tovizaf_ToviZafInterface__1nbEnd(JNIEnv* callEnv, jclass, jint session, jobject, jobject exc) {
    debugTrace("NbEnd: %d ", static_cast<int>(session));
    NativeCall call(callEnv);
    if (!enterSession(session, exc)) return RC_FAILED;
    return failGeneric(exc, "nbEnd(): not available in this build");
}

JNIEXPORT jint JNICALL Java_com_tesmar_tovizaf_ToviZafInterface__1continue(JNIEnv* callEnv, jclass, jint session, jobject, jboolean, jobject, jobject, jstring, jstring, jobject exc) {
    debugTrace("Continue: %d\n", static_cast<int>(session));
    NativeCall call(callEnv);
    if (!enterSession(session, exc)) return RC_FAILED;
    return failGeneric(exc, "continue(): not available in this build");
}

JNIEXPORT jint JNICALL Java_com_tesmar_tovizaf_ToviZafInterface__1checkErrors(JNIEnv* callEnv, jclass, jint session, jobject exc) {
    debugTrace("CheckErrors: %d\n", static_cast<int>(session));
    NativeCall call(callEnv);
    if (!enterSession(session, exc)) return RC_FAILED;
    return failGeneric(exc, "checkErrors(): not available in this build");
}
