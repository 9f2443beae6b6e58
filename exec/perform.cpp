// _perform: a message send to a receiver with arguments, started without waiting.
#include <cstdio>

#include "com_tesmar_tovizaf_ToviZafInterface.h"
#include "frame.h"
#include "local_ref.h"

namespace {

constexpr jint MAX_PERFORM_ARGS = 21;

// The refusals made before anything is converted, so that a refused call creates nothing:
// the selector, the count against argRefs and against args, and null elements. Null when
// the call may go on; else the text to refuse it with (formatted into `text` when needed).
const char* refusalOf(jstring selector, jobjectArray args, jint argCount, char* text) {
    if (!selector) return "perform(): selector is null";
    if (argCount > MAX_PERFORM_ARGS) return "perform(): argCount above 21";
    if (argCount <= 0) return nullptr;
    const jint length = args ? env()->GetArrayLength(args) : 0;
    if (argCount > length) return "perform(): argCount above the length of args";
    // A ToviZafReport[] holds nothing else; another array's elements are each tested.
    const bool onlyReports = env()->IsInstanceOf(args, bridgeState.reportArrayClass);
    for (jint i = 0; i < argCount; ++i) {
        jobject read = env()->GetObjectArrayElement(args, i);
        if (holdPendingException()) return "perform(): args cannot be read";
        LocalRef element(read);
        if (!element.get()) {
            std::snprintf(text, kTextRoom, "perform(): argument %d is null", static_cast<int>(i));
            return text;
        }
        if (!onlyReports && !env()->IsInstanceOf(element.get(), bridgeState.reportClass)) {
            std::snprintf(text, kTextRoom, "perform(): element %d of args is not a ToviZafReport", static_cast<int>(i));
            return text;
        }
    }
    return nullptr;
}

// Converts argument i into argRefs[i]; its element reference is given back at once, so that
// many arguments never exhaust the call's local references.
ReturnCode convertArgument(jint session, jobjectArray args, jint i, OopType* argRefs, jobject exc) {
    jobject element = env()->GetObjectArrayElement(args, i);
    if (holdPendingException()) return failGeneric(exc, "perform(): args cannot be read");
    debugTrace("    jarg[%d] = %lld\n", static_cast<int>(i),
               static_cast<long long>(reinterpret_cast<intptr_t>(element)));
    char text[kTextRoom];
    std::snprintf(text, sizeof text, "perform(): argument %d yields no reference", static_cast<int>(i));
    ReturnCode code = referenceOf(session, element, &argRefs[i], exc, text);
    env()->DeleteLocalRef(element);
    if (code != RC_OK) return code;
    debugTrace("    arg[%d] = %ld\n", static_cast<int>(i), asLong32(argRefs[i]));
    return RC_OK;
}

}  // namespace

JNIEXPORT jint JNICALL Java_com_tesmar_tovizaf_ToviZafInterface__1perform(JNIEnv* callEnv, jclass, jint session,
                                                                          jobject receiver, jstring selector,
                                                                          jobjectArray args, jint argCount,
                                                                          jobject exc) {
    NativeCall call(callEnv, exc);
    if (call.refused()) return RC_FAILED;
    debugTrace("Perform: %d\n", static_cast<int>(session));
    if (!enterSession(session, exc)) return RC_FAILED;
    char text[kTextRoom];
    if (const char* refusal = refusalOf(selector, args, argCount, text)) return failGeneric(exc, refusal);

    OopType receiverRef = 0;
    ReturnCode code =
        referenceOf(session, receiver, &receiverRef, exc, "perform(): receiver report yields no reference");
    if (code != RC_OK) return code;
    debugTrace("    Receiver = %ld\n", asLong32(receiverRef));
    debugTrace("    NumArgs = %d\n", static_cast<int>(argCount));

    OopType argRefs[MAX_PERFORM_ARGS] = {};
    for (jint i = 0; i < argCount; ++i) {
        code = convertArgument(session, args, i, argRefs, exc);
        if (code != RC_OK) return code;
    }
    const char* selectorText = pinStringUtf8(selector);
    if (!selectorText) return failAllocation();
    debugTrace("    Selector = %s\n", selectorText);
    zaf().ZafStartPerform(receiverRef, selectorText, argRefs, argCount);
    return returnWith(RC_OK);
}
