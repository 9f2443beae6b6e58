// Natives of this subsystem that are not built yet: each runs the call frame and then
// refuses with a generic error that names it.
#include "com_tesmar_tovizaf_ToviZafInterface.h"
#include "frame.h"

JNIEXPORT jint JNICALL Java_com_tesmar_tovizaf_ToviZafInterface__1releaseOops(JNIEnv* callEnv, jclass, jint session, jlongArray, jint, jobject exc) {
    debugTrace("ReleaseOops: %d\n", static_cast<int>(session));
    NativeCall call(callEnv);
    if (!enterSession(session, exc)) return RC_FAILED;
    return failGeneric(exc, "releaseOops(): not available in this build");
}

JNIEXPORT jint JNICALL Java_com_tesmar_tovizaf_ToviZafInterface__1removeFromExportSet(JNIEnv* callEnv, jclass, jint session, jobjectArray, jint, jobject exc) {
    debugTrace("RemoveFromExportSet: %d\n", static_cast<int>(session));
    NativeCall call(callEnv);
    if (!enterSession(session, exc)) return RC_FAILED;
    return failGeneric(exc, "removeFromExportSet(): not available in this build");
}

JNIEXPORT jint JNICALL Java_com_tesmar_tovizaf_ToviZafInterface__1changedOops(JNIEnv* callEnv, jclass, jint session, jlongArray, jint, jobject exc) {
    debugTrace("ChangedOops: %d\n", static_cast<int>(session));
    NativeCall call(callEnv);
    if (!enterSession(session, exc)) return RC_FAILED;
    return failGeneric(exc, "changedOops(): not available in this build");
}
