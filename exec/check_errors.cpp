// _checkErrors: the client library checks, and whatever error it then holds is reported.
#include "com_tesmar_tovizaf_ToviZafInterface.h"
#include "frame.h"

JNIEXPORT jint JNICALL Java_com_tesmar_tovizaf_ToviZafInterface__1checkErrors(JNIEnv* callEnv, jclass, jint session,
                                                                              jobject exc) {
    NativeCall call(callEnv, exc);
    if (call.refused()) return RC_FAILED;
    debugTrace("CheckErrors: %d\n", static_cast<int>(session));
    if (!enterSession(session, exc)) return RC_FAILED;
    zaf().ZafCheckErrors();
    if (pollPendingError(exc)) return failReported(session);
    debugTrace("checkErrors completed.\n");
    return returnWith(RC_OK);
}
