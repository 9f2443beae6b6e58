// _executeStr and _executeObj: start the execution of source text and return at once.
#include "com_tesmar_tovizaf_ToviZafInterface.h"
#include "frame.h"

JNIEXPORT jint JNICALL Java_com_tesmar_tovizaf_ToviZafInterface__1executeStr(JNIEnv* callEnv, jclass, jint session,
                                                                             jstring source, jobject exc) {
    NativeCall call(callEnv, exc);
    if (call.refused()) return RC_FAILED;
    debugTrace("ExecuteStr: %d\n", static_cast<int>(session));
    if (!enterSession(session, exc)) return RC_FAILED;
    if (!source) return failGeneric(exc, "executeStr(): source is null");
    const char* text = pinStringUtf8(source);
    if (!text) return failAllocation();
    debugTrace("    Execute Str = '%s'\n", text);
    zaf().ZafStartExecuteText(text, NIL_OOP);
    return returnWith(RC_OK);
}

JNIEXPORT jint JNICALL Java_com_tesmar_tovizaf_ToviZafInterface__1executeObj(JNIEnv* callEnv, jclass, jint session,
                                                                             jobject source, jobject exc) {
    NativeCall call(callEnv, exc);
    if (call.refused()) return RC_FAILED;
    debugTrace("ExecuteObj: %d\n", static_cast<int>(session));
    if (!enterSession(session, exc)) return RC_FAILED;
    OopType sourceRef = 0;
    ReturnCode code = referenceOf(session, source, &sourceRef, exc, "executeObj(): source report yields no reference");
    if (code != RC_OK) return code;
    debugTrace("     Execute str oop = %ld\n", asLong32(sourceRef));
    zaf().ZafStartExecuteOop(sourceRef, NIL_OOP);
    return returnWith(RC_OK);
}
