#include "bridge.h"

// Every pin keeps its string's local reference until the release, so a call that pins many
// strings holds that many references. Each pin asks for room for a full table and the 16 its
// caller may use besides: the VM's checker raises its plan only for a request above the plan
// it has, so a request that grows with the table is what it sees.
static bool roomForPin() {
    PinnedStringTable& table = bridgeState.pinned;
    if (table.pinnedCount >= MAX_PINNED_STRINGS) return false;
    if (env()->EnsureLocalCapacity(2 * MAX_PINNED_STRINGS + 16) != JNI_OK) {
        holdPendingException();
        return false;
    }
    return true;
}

static void registerPin(PinKind kind, const void* chars, jstring javaString) {
    PinnedStringTable& table = bridgeState.pinned;
    table.kind[table.pinnedCount] = kind;
    table.chars[table.pinnedCount] = chars;
    table.javaString[table.pinnedCount] = javaString;
    ++table.pinnedCount;
}

// Pins through `get` (GetStringUTFChars or GetStringChars) and registers the pin.
template <typename Char>
static const Char* pinWith(PinKind kind, jstring javaString, const Char* (JNIEnv::*get)(jstring, jboolean*)) {
    if (!roomForPin()) return nullptr;
    const Char* chars = (env()->*get)(javaString, nullptr);
    if (!chars) {
        holdPendingException();
        return nullptr;
    }
    registerPin(kind, chars, javaString);
    return chars;
}

const char* pinStringUtf8(jstring javaString) {
    return pinWith(PinKind::Utf8, javaString, &JNIEnv::GetStringUTFChars);
}

const jchar* pinStringUtf16(jstring javaString) {
    return pinWith(PinKind::Utf16, javaString, &JNIEnv::GetStringChars);
}

void releasePinnedStrings() {
    PinnedStringTable& table = bridgeState.pinned;
    for (int32_t i = 0; i < table.pinnedCount; ++i) {
        if (table.kind[i] == PinKind::Utf8)
            env()->ReleaseStringUTFChars(table.javaString[i], static_cast<const char*>(table.chars[i]));
        else
            env()->ReleaseStringChars(table.javaString[i], static_cast<const jchar*>(table.chars[i]));
    }
    table.pinnedCount = 0;
}
