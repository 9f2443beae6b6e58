// Error capture: every failure reaches Java through lastError and the caller's exception record.
#include <cstring>

#include "frame.h"

namespace {

constexpr int32_t kMaxErrorArgs = 10;
constexpr size_t kMessageRoom = sizeof(ZafErrorRecord::message) - 1;
// The message as Java receives it: a client byte may become up to three bytes of U+FFFD.
constexpr size_t kJavaMessageRoom = 3 * kMessageRoom + 1;

// Where the exception record is written: the cached IDs, or, before start-up has cached
// them, IDs looked up from the record's own class. A missing ID is null and never used. With
// holdMissing its Java exception is held aside and the look-up goes on; without, the look-up
// stops there with the exception pending and `complete` false.
struct ExceptionFieldIds {
    jfieldID id[EF_COUNT];
    bool complete;
};

ExceptionFieldIds exceptionFieldIds(JNIEnv* e, jobject exc, bool holdMissing) {
    ExceptionFieldIds ids{};
    ids.complete = true;
    if (bridgeState.fieldIds.exceptionReady) {
        for (int i = 0; i < EF_COUNT; ++i) ids.id[i] = bridgeState.fieldIds.exception[i];
        return ids;
    }
    jclass cls = e->GetObjectClass(exc);
    for (int i = 0; i < EF_COUNT; ++i) {
        ids.id[i] = e->GetFieldID(cls, kExceptionFields[i].name, kExceptionFields[i].signature);
        if (ids.id[i]) continue;
        if (!holdMissing) {
            ids.complete = false;
            break;
        }
        holdPendingException();
    }
    e->DeleteLocalRef(cls);
    return ids;
}

void traceErrorBlock(const ZafErrorRecord& error) {
    debugTrace("    ZAF ERROR: \n");
    debugTrace("    Error:        %ld\n", static_cast<long>(error.number));
    debugTrace("    Message:      %s\n", error.message);
    debugTrace("    Category Oop: %ld\n", asLong32(error.category));
    debugTrace("    Context Oop:  %ld\n", asLong32(error.context));
    debugTrace("    FatalFlag:    %d\n", static_cast<int>(error.fatal));
    debugTrace("    Number Args:  %ld\n", static_cast<long>(error.argCount));
    for (int32_t i = 0; i < error.argCount; ++i)
        debugTrace("        ArgOop[%d]:  %ld\n", static_cast<int>(i), asLong32(error.args[i]));
}

// Writes a record, held to its bounds, into exc: the numeric fields first, so that after an
// allocation failure they are in place and message or args keep what they held. False when
// a Java exception is pending: an ID missing (and not held), or no memory for the message or
// the args.
bool writeException(JNIEnv* e, const ExceptionFieldIds& f, const ZafErrorRecord& error, jobject exc) {
    if (!f.complete) return false;
    if (f.id[EF_NUMBER]) e->SetIntField(exc, f.id[EF_NUMBER], error.number);
    if (f.id[EF_CATEGORY]) e->SetLongField(exc, f.id[EF_CATEGORY], widenOop(error.category));
    if (f.id[EF_CONTEXT]) e->SetLongField(exc, f.id[EF_CONTEXT], widenOop(error.context));
    // Any nonzero low byte is fatal; a jboolean of 2 would read as false.
    if (f.id[EF_FATAL]) e->SetBooleanField(exc, f.id[EF_FATAL], (error.fatal & 0xFFu) != 0 ? JNI_TRUE : JNI_FALSE);
    if (f.id[EF_ARG_COUNT]) e->SetIntField(exc, f.id[EF_ARG_COUNT], error.argCount);

    char javaText[kJavaMessageRoom];
    toModifiedUtf8(error.message, javaText, sizeof javaText);
    jstring message = e->NewStringUTF(javaText);
    if (!message) return false;
    if (f.id[EF_MESSAGE]) e->SetObjectField(exc, f.id[EF_MESSAGE], message);
    e->DeleteLocalRef(message);

    jlongArray args = e->NewLongArray(error.argCount);
    if (!args) return false;
    // Storage of its own: longBuffer may not exist yet or may hold fewer than ten entries.
    jlong widened[kMaxErrorArgs];
    for (int32_t i = 0; i < error.argCount; ++i) widened[i] = widenOop(error.args[i]);
    e->SetLongArrayRegion(args, 0, error.argCount, widened);
    if (f.id[EF_ARGS]) e->SetObjectField(exc, f.id[EF_ARGS], args);
    e->DeleteLocalRef(args);
    return true;
}

}  // namespace

ReturnCode copyErrorToException(jobject exc) {
    ZafErrorRecord& error = bridgeState.lastError;
    // The record comes from outside: hold it to its own bounds before anything reads it.
    error.message[kMessageRoom] = '\0';
    if (error.argCount < 0) error.argCount = 0;
    if (error.argCount > kMaxErrorArgs) error.argCount = kMaxErrorArgs;
    traceErrorBlock(error);
    if (!exc) return RC_OK;

    JNIEnv* e = env();
    if (writeException(e, exceptionFieldIds(e, exc, true), error, exc)) return RC_OK;
    holdPendingException();
    return failAllocation();
}

ReturnCode copyClientError(jobject exc) {
    ZafErrorRecord& error = bridgeState.lastError;
    error.message[kMessageRoom] = '\0';
    // A full record holds a longer text cut where the bytes ran out: ended on a whole
    // character, so that the trace shows what Java receives.
    if (std::strlen(error.message) == kMessageRoom)
        error.message[characterCut(error.message, kMessageRoom, nullptr)] = '\0';
    return copyErrorToException(exc);
}

void refuseConcurrentCall(JNIEnv* callEnv, jobject exc) {
    if (!exc) return;
    ZafErrorRecord error{};
    fillErrorRecord(error, GENERIC_ERROR_NUMBER, "ZAF: another call is in progress; calls must not overlap", nullptr,
                    0);
    // A Java exception left pending here is the caller's to see: the native returns at once.
    writeException(callEnv, exceptionFieldIds(callEnv, exc, false), error, exc);
}

void storeErrorMessage(ZafErrorRecord& error, const char* text) {
    size_t length = std::strlen(text);
    if (length > kMessageRoom) length = characterCut(text, kMessageRoom, text + kMessageRoom);
    std::memcpy(error.message, text, length);
    error.message[length] = '\0';
}

void fillErrorRecord(ZafErrorRecord& error, int32_t number, const char* text, const OopType* args, int32_t argCount) {
    error.number = number;
    storeErrorMessage(error, text);
    error.category = NIL_OOP;
    error.context = NIL_OOP;
    error.fatal = 0;
    error.argCount = argCount;
    for (int32_t i = 0; i < argCount; ++i) error.args[i] = args[i];
}

ReturnCode reportGenericError(jobject exc, const char* text) {
    debugTrace("    GENERIC ERROR: %s\n", text);
    fillErrorRecord(bridgeState.lastError, GENERIC_ERROR_NUMBER, text, nullptr, 0);
    return copyErrorToException(exc);
}
