// _continue: resume a suspended process (normal mode), or fail it with error 2372 built from
// two Java texts (error mode).
#include "com_tesmar_tovizaf_ToviZafInterface.h"
#include "frame.h"

namespace {

constexpr int32_t CONTINUE_ERROR_NUMBER = 2372;
// ZafResume's replacement that means "none": the failed instruction answers nil.
constexpr OopType NO_REPLACEMENT_OOP = 1;

ReturnCode continueNormally(jint session, OopType processRef, jobject replacement, jobject result, jobject exc) {
    debugTrace("Normal continue\n");
    OopType replacementRef = NO_REPLACEMENT_OOP;
    if (replacement) {
        ReturnCode code = referenceOf(session, replacement, &replacementRef, exc,
                                      "continue(): replacement report yields no reference");
        if (code != RC_OK) return code;
    }
    const OopType resultRef = zaf().ZafResume(processRef, replacementRef, 0, 0);
    if (pollPendingError(exc)) return failReported(session);
    debugTrace("Continue: oop result = %ld\n", asLong32(resultRef));
    return returnWith(fillReport(session, resultRef, result, exc, true));
}

// A new database string holding a pinned Java string's modified UTF-8 bytes.
ReturnCode writeJavaString(jint session, jstring javaString, const char* text, OopType* string, jobject exc,
                           const char* notMadeText) {
    const jsize length = env()->GetStringUTFLength(javaString);
    return writeDatabaseString(session, false, text, length, string, exc, notMadeText);
}

ReturnCode continueWithError(jint session, jstring errorMessage, jstring errorStack, jobject exc) {
    debugTrace("Error continue\n");
    if (!errorMessage) return failGeneric(exc, "continue(): errorMessage is null");
    if (!errorStack) return failGeneric(exc, "continue(): errorStack is null");

    const char* messageText = pinStringUtf8(errorMessage);
    if (!messageText) return failAllocation();
    debugTrace("Error message: %s\n", messageText);
    OopType messageRef = 0;
    ReturnCode code = writeJavaString(session, errorMessage, messageText, &messageRef, exc,
                                      "continue(): no string was made for errorMessage");
    if (code != RC_OK) return code;

    const char* stackText = pinStringUtf8(errorStack);
    if (!stackText) return failAllocation();
    debugTrace("Error stack: \n%s\n", stackText);
    OopType stackRef = 0;
    code = writeJavaString(session, errorStack, stackText, &stackRef, exc,
                           "continue(): no string was made for errorStack");
    if (code != RC_OK) return code;

    const OopType args[] = {static_cast<OopType>(GENERIC_ERROR_NUMBER), messageRef, stackRef};
    return failWithError(exc, CONTINUE_ERROR_NUMBER, messageText, args, 3);
}

}  // namespace

JNIEXPORT jint JNICALL Java_com_tesmar_tovizaf_ToviZafInterface__1continue(JNIEnv* callEnv, jclass, jint session,
                                                                           jobject process, jboolean isError,
                                                                           jobject replacement, jobject result,
                                                                           jstring errorMessage, jstring errorStack,
                                                                           jobject exc) {
    NativeCall call(callEnv, exc);
    if (call.refused()) return RC_FAILED;
    debugTrace("Continue: %d\n", static_cast<int>(session));
    if (!enterSession(session, exc)) return RC_FAILED;
    OopType processRef = 0;
    ReturnCode code = referenceOf(session, process, &processRef, exc, "continue(): process report yields no reference");
    if (code != RC_OK) return code;
    if (isError == JNI_FALSE) return continueNormally(session, processRef, replacement, result, exc);
    return continueWithError(session, errorMessage, errorStack, exc);
}
