// _isKindOf: whether an object is a kind of a class, as the client library judges it.
#include "com_tesmar_tovizaf_ToviZafInterface.h"
#include "frame.h"

JNIEXPORT jint JNICALL Java_com_tesmar_tovizaf_ToviZafInterface__1isKindOf(JNIEnv* callEnv, jclass, jint session,
                                                                           jobject report, jobject aClass,
                                                                           jobject exc) {
    NativeCall call(callEnv, exc);
    if (call.refused()) return RC_FAILED;
    debugTrace("isKindOf: %d\n", static_cast<int>(session));
    if (!enterSession(session, exc)) return RC_FAILED;
    // A null report is refused as getOop refuses it.
    OopType objectRef = 0;
    ReturnCode code = referenceOf(session, report, &objectRef, exc, "isKindOf(): the object report gives no reference",
                                  kNullReportText);
    if (code != RC_OK) return code;
    OopType classRef = 0;
    code = referenceOf(session, aClass, &classRef, exc, "isKindOf(): the class report gives no reference",
                       kNullReportText);
    if (code != RC_OK) return code;
    // The client's true may be any non-zero value; a negative one would read as a failure with
    // nothing reported, so it is answered as 1. Zero and positive answers pass unchanged.
    const int32_t told = zaf().ZafIsKindOf(objectRef, classRef);
    const int answer = told < 0 ? 1 : told;
    if (pollPendingError(exc)) return failReported(session);
    debugTrace("isKindOf completed.\n");
    return returnWith(answer);
}
