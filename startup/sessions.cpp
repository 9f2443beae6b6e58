// _login, _logout and _zafVersion.
#include <cstdio>

#include "com_tesmar_tovizaf_ToviZafInterface.h"
#include "frame.h"

namespace {

// The version text as Java receives it; a longer one is cut on a character boundary.
constexpr size_t kVersionRoom = 1024;

// Pins a string that may be null; a null string pins nothing.
enum class PinResult { Pinned, Missing, NoMemory };

PinResult pinOptional(jstring javaString, const char** chars) {
    *chars = nullptr;
    if (!javaString) return PinResult::Missing;
    *chars = pinStringUtf8(javaString);
    return *chars ? PinResult::Pinned : PinResult::NoMemory;
}

// Out of line, so that a login holds no text.
ReturnCode refuseNegativeSession(int session, jobject exc) {
    char text[kTextRoom];
    std::snprintf(text, sizeof text, "Login: the client library answered session %d, which is negative", session);
    return failGeneric(exc, text);
}

}  // namespace

JNIEXPORT jint JNICALL Java_com_tesmar_tovizaf_ToviZafInterface__1zafVersion(JNIEnv* callEnv, jclass,
                                                                             jobjectArray versionHolder, jobject exc) {
    NativeCall call(callEnv, exc);
    if (call.refused()) return RC_FAILED;
    if (!requireInitialized(exc)) return RC_FAILED;
    if (!versionHolder) return failGeneric(exc, "zafVersion(): versionHolder is null");
    const char* version = zaf().ZafVersion();
    if (!version) return failGeneric(exc, "Failure of ZafVersion() call");
    char javaText[kVersionRoom];
    toModifiedUtf8(version, javaText, sizeof javaText);
    jstring text = callEnv->NewStringUTF(javaText);
    if (!text) {
        holdPendingException();
        return failGeneric(exc, "Problem creating java string for ZAF version");
    }
    callEnv->SetObjectArrayElement(versionHolder, 0, text);
    holdPendingException();
    callEnv->DeleteLocalRef(text);
    return returnWith(RC_OK);
}

JNIEXPORT jint JNICALL Java_com_tesmar_tovizaf_ToviZafInterface__1login(JNIEnv* callEnv, jclass, jstring serverName,
                                                                        jstring netService, jstring userName,
                                                                        jstring password, jstring netUserName,
                                                                        jstring netPassword, jobject exc) {
    NativeCall call(callEnv, exc);
    if (call.refused()) return RC_FAILED;
    debugTrace("Login.\n");
    if (!requireInitialized(exc)) return RC_FAILED;

    // Required strings are refused when null; optional ones pass a null pointer on.
    struct Argument {
        jstring javaString;
        const char* missingText;  // null: optional
        const char* chars;
    } args[] = {{serverName, "Login:  NULL serverName argument", nullptr},
                {netService, nullptr, nullptr},
                {userName, "Login:  NULL UserName argument", nullptr},
                {password, "Login:  NULL password argument", nullptr},
                {netUserName, nullptr, nullptr},
                {netPassword, nullptr, nullptr}};
    for (Argument& arg : args) {
        PinResult result = pinOptional(arg.javaString, &arg.chars);
        if (result == PinResult::NoMemory) return failAllocation();
        if (result == PinResult::Missing && arg.missingText) return failGeneric(exc, arg.missingText);
    }
    const char* server = args[0].chars;
    const char* service = args[1].chars;
    const char* user = args[2].chars;
    const char* secret = args[3].chars;
    const char* netUser = args[4].chars;
    const char* netSecret = args[5].chars;

    debugTrace("     Connect: server = %s user = %s\n", server, user);
    debugTrace("     Ready to ZafSetNet..\n");
    zaf().ZafSetNet(server, netUser, netSecret, service);
    if (pollPendingError(exc)) return failReported(0);

    debugTrace("     Ready to ZafLogin..\n");
    if (!zaf().ZafLogin(user, secret)) {
        debugTrace("    Zaf_Login Failed!\n");
        if (pollPendingError(exc)) return failReported(0);
        return failGeneric(exc, "ZafLogin failure: cause unknown");
    }
    debugTrace("     Zaf_Login OK!\n");
    const int session = zaf().ZafCurrentSession();
    if (pollPendingError(exc)) return failReported(session);
    // A negative number would read as a failure with nothing reported; the session stays open,
    // as after any failure once the login itself succeeded.
    if (session < 0) return refuseNegativeSession(session, exc);

    debugTrace("     Setting up dirty object tracking..\n");
    zaf().ZafStartDirtyTracking();
    if (pollPendingError(exc)) return failReported(session);

    debugTrace("Login completed session = %d.\n", session);
    return returnWith(session);
}

JNIEXPORT jint JNICALL Java_com_tesmar_tovizaf_ToviZafInterface__1logout(JNIEnv* callEnv, jclass, jint session,
                                                                         jobject exc) {
    NativeCall call(callEnv, exc);
    if (call.refused()) return RC_FAILED;
    debugTrace("Logout session: %d\n", static_cast<int>(session));
    if (!enterSession(session, exc)) return RC_FAILED;
    zaf().ZafEndSession();
    if (pollPendingError(exc)) return failReported(session);
    // Asked at every trace level: which client calls are made must not depend on the trace.
    const int current = zaf().ZafCurrentSession();
    debugTrace("    After Logout: Session ID = %d\n", current);
    debugTrace("    Logout completed.\n");
    return returnWith(RC_OK);
}
