// Natives of this subsystem that are not built yet: each runs the call frame and then
// refuses with a generic error that names it.
#include "com_tesmar_tovizaf_ToviZafInterface.h"
#include "frame.h"

JNIEXPORT jint JNICALL Java_com_tesmar_tovizaf_ToviZafInterface__1setup(JNIEnv* callEnv, jclass, jint session, jobject, jobject exc) {
    NativeCall call(callEnv);
    if (!enterSession(session, exc)) return RC_FAILED;
    return failGeneric(exc, "setup(): not available in this build");
}

JNIEXPORT jint JNICALL Java_com_tesmar_tovizaf_ToviZafInterface__1isKindOf(JNIEnv* callEnv, jclass, jint session, jobject, jobject, jobject exc) {
    debugTrace("isKindOf: %d\n", static_cast<int>(session));
    NativeCall call(callEnv);
    if (!enterSession(session, exc)) return RC_FAILED;
    return failGeneric(exc, "isKindOf(): not available in this build");
}
