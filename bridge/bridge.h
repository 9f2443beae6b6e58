// The bridge's one process-wide state record, its result codes and its shared operations.
#ifndef TOVIZAF_BRIDGE_H
#define TOVIZAF_BRIDGE_H

#include <jni.h>

#include <atomic>
#include <cstddef>
#include <cstdint>

#include "zafrtl.h"

// Result of every native: see the README's table of result codes.
using ReturnCode = int32_t;
constexpr ReturnCode RC_INITIALIZED = 32;
constexpr ReturnCode RC_OK = 0;
constexpr ReturnCode RC_NOT_READY = 1;
constexpr ReturnCode RC_FAILED = -1;
constexpr ReturnCode RC_ALLOCATION_FAILED = -2;

constexpr int32_t GENERIC_ERROR_NUMBER = 2318;

// The reference of nil.
constexpr OopType NIL_OOP = 10;

// Field IDs, cached by start-up in the order the records declare them.
enum ReportField {
    RF_OOP,
    RF_CLASS_OOP,
    RF_CLASS_HISTORY_OOP,
    RF_OBJ_TYPE,
    RF_NAMED_SIZE,
    RF_INDEXED_SIZE,
    RF_IS_COLLECTION,
    RF_IS_STRING,
    RF_IS_DB_STRING,
    RF_VALUE_TYPE,
    RF_VALUE_INT1,
    RF_VALUE_INT2,
    RF_VALUE_LONG,
    RF_VALUE_DOUBLE,
    RF_VALUE_BYTES,
    RF_VALUE_LONGS,
    RF_VALUE_STRING,
    RF_COUNT
};
enum ExceptionField { EF_NUMBER, EF_MESSAGE, EF_CATEGORY, EF_CONTEXT, EF_FATAL, EF_ARG_COUNT, EF_ARGS, EF_COUNT };
enum CacheStatsField { CF_TYPE, CF_NAME, CF_PID, CF_SID, CF_STATS32, CF_STATS64, CF_COUNT };

// A record field as GetFieldID looks it up.
struct RecordField {
    const char* name;
    const char* signature;
};

// The records' fields in the order of the enums above.
inline constexpr RecordField kReportFields[RF_COUNT] = {{"oop", "J"},
                                                        {"classOop", "J"},
                                                        {"classHistoryOop", "J"},
                                                        {"objType", "B"},
                                                        {"namedSize", "I"},
                                                        {"indexedSize", "J"},
                                                        {"isCollection", "Z"},
                                                        {"isString", "Z"},
                                                        {"isDBString", "Z"},
                                                        {"valueType", "B"},
                                                        {"valueInt1", "I"},
                                                        {"valueInt2", "I"},
                                                        {"valueLong", "J"},
                                                        {"valueDouble", "D"},
                                                        {"valueBytes", "[B"},
                                                        {"valueLongs", "[J"},
                                                        {"valueString", "Ljava/lang/String;"}};
inline constexpr RecordField kExceptionFields[EF_COUNT] = {{"number", "I"},   {"message", "Ljava/lang/String;"},
                                                           {"category", "J"}, {"context", "J"},
                                                           {"fatal", "Z"},    {"argCount", "I"},
                                                           {"args", "[J"}};
inline constexpr RecordField kCacheStatsFields[CF_COUNT] = {
    {"type", "I"}, {"name", "Ljava/lang/String;"}, {"pid", "J"}, {"sid", "J"}, {"stats32", "[I"}, {"stats64", "[J"}};

struct FieldIdCache {
    jfieldID report[RF_COUNT];
    jfieldID exception[EF_COUNT];
    jfieldID cacheStats[CF_COUNT];
    int32_t exceptionReady;  // all seven exception IDs are known
};

enum class PinKind : uint8_t { Utf8, Utf16 };

constexpr int32_t MAX_PINNED_STRINGS = 100;

struct PinnedStringTable {
    PinKind kind[MAX_PINNED_STRINGS];
    const void* chars[MAX_PINNED_STRINGS];
    jstring javaString[MAX_PINNED_STRINGS];
    int32_t pinnedCount;
};

struct BridgeState {
    JNIEnv* currentEnv;
    int32_t initialized;
    int32_t traceDebug;
    int32_t traceInfo;
    uint8_t* byteBuffer;
    int32_t bufferSize;
    int32_t bufferOops;
    OopType* oopBuffer;
    int64_t* longBuffer;
    int32_t preloadSize;
    int32_t preloadOops;
    ZafErrorRecord lastError;
    FieldIdCache fieldIds;
    PinnedStringTable pinned;
    // A Java exception that a failing JNI call raised, held aside until the native returns.
    jthrowable heldException;
    // Global references cached by start-up: an element of an Object[] is a report only when
    // it is an instance of reportClass, which every element of a reportArrayClass array is.
    jclass reportClass;
    jclass reportArrayClass;
    // Set while a native call is inside the library: a second call that enters meanwhile is
    // refused without touching anything above.
    std::atomic<bool> callInProgress;
};

extern BridgeState bridgeState;

inline JNIEnv* env() {
    return bridgeState.currentEnv;
}
inline const ZafRtlFuncs& zaf() {
    return *rtlPrivZafRtlFuncs;
}

// Trace: one printf-checked writer; the macros skip all formatting while a level is off.
#if defined(__MINGW32__)
#define TOVIZAF_PRINTF(f, a) __attribute__((format(gnu_printf, f, a)))
#else
#define TOVIZAF_PRINTF(f, a) __attribute__((format(printf, f, a)))
#endif
void traceWrite(const char* prefix, bool flush, const char* format, ...) TOVIZAF_PRINTF(3, 4);
#define debugTrace(...) (bridgeState.traceDebug ? traceWrite("[DEBUGC] ", true, __VA_ARGS__) : (void)0)
#define infoTrace(...) (bridgeState.traceInfo ? traceWrite("[ INFO ] ", true, __VA_ARGS__) : (void)0)

// References travel in Java longs with a zero high word.
inline jlong widenOop(OopType oop) {
    return static_cast<jlong>(static_cast<uint64_t>(oop));
}
inline OopType low32(jlong value) {
    return static_cast<OopType>(static_cast<uint64_t>(value));
}

// %ld in the trace is a 32-bit value on every platform.
inline long asLong32(uint32_t value) {
    return static_cast<long>(static_cast<int32_t>(value));
}

// Formatted refusal texts hold at most 299 characters.
constexpr int kTextRoom = 300;

// Pinned strings (pins.cpp). Null means no characters: the table is full or JNI refused. The
// release itself; natives reach it through releasePins (frame.h).
const char* pinStringUtf8(jstring javaString);
const jchar* pinStringUtf16(jstring javaString);
void releasePinnedStrings();

// Java exceptions raised by failing JNI calls (frame.cpp).
void holdException();  // holds aside the exception that is pending
void rethrowHeldException();
// True when one was pending; it is now held aside. Inline: natives ask after JNI calls in
// loops, and almost always nothing is pending.
inline bool holdPendingException() {
    if (!env()->ExceptionCheck()) return false;
    holdException();
    return true;
}

// Texts from the client library on their way to NewStringUTF (utf8.cpp): `text` copied into
// `out` as well-formed modified UTF-8, cut on a character boundary to fit `room` bytes with its
// terminator. A 4-byte character becomes a surrogate pair, a byte that starts no character
// U+FFFD, a character cut short at the end is dropped; well-formed modified UTF-8 (the
// library's own texts, texts that came from Java) is copied unchanged. Answers the length.
size_t toModifiedUtf8(const char* text, char* out, size_t room);
// The one cut of every text the bridge fits into a room (utf8.cpp): of a text whose first
// `length` bytes are to be kept and which goes on with `rest`, how many to keep so that they
// end on a whole character and never between the halves of a surrogate pair. `rest` is
// NUL-terminated; null when what followed is unknown (a text that arrived cut), where a high
// half at the end is taken for half of a pair.
size_t characterCut(const char* text, size_t length, const char* rest);

// Error capture (errors.cpp).
// Copies a text into the record's message area, cut to its 403 bytes on a character boundary.
void storeErrorMessage(ZafErrorRecord& error, const char* text);
// Fills a record of the bridge's own: number, message, nil category and context, not fatal,
// and `argCount` arguments.
void fillErrorRecord(ZafErrorRecord& error, int32_t number, const char* text, const OopType* args, int32_t argCount);
// The generic error: traced, filled into lastError and copied into exc. Answers the copy's code.
ReturnCode reportGenericError(jobject exc, const char* text);
// Traces lastError and copies it into exc (none without exc). RC_OK, or RC_ALLOCATION_FAILED
// when Java memory ran out: then held aside, traced and released as failAllocation does.
ReturnCode copyErrorToException(jobject exc);
// copyErrorToException for a record the client library filled, whose text may have been cut
// inside a character.
ReturnCode copyClientError(jobject exc);
// The refusal of a call that entered while another was in progress, written into its own exc
// through its own environment; no trace, and nothing shared is read or written but the field
// IDs.
void refuseConcurrentCall(JNIEnv* callEnv, jobject exc);
// True when the client library held an error: it is now in lastError and exc. Inline: every
// native asks at least once, and almost always nothing is pending.
inline bool pollPendingError(jobject exc) {
    // A loader that failed may have published no table at all.
    if (!rtlPrivZafRtlFuncs || !zaf().ZafPollError(&bridgeState.lastError)) return false;
    static_cast<void>(copyClientError(exc));
    return true;
}

// Report conversions (reports/). Any result but RC_OK has been reported, traced and released.
[[nodiscard]] ReturnCode getOop(int32_t session, jobject report, OopType* oop, jobject exc);
[[nodiscard]] ReturnCode fillReport(int32_t session, OopType oop, jobject report, jobject exc, bool fetchInfo);
// getOop's refusal of a null report.
constexpr const char* kNullReportText = "getOop(): report is null";
// The objType of a report that carries a plain value (report_fields.h names the others).
constexpr jbyte OBJ_NO_OOP = -1;
// referenceOf's way for every report (reports/get_oop.cpp).
[[nodiscard]] ReturnCode referenceOfReport(int32_t session, jobject report, OopType* oop, jobject exc,
                                           const char* noReferenceText, const char* nullReportText);
// The reference that `report` names, for a call that must go on with one: a null report is
// refused with `nullReportText` (when null, with `noReferenceText`), and a report that yields
// none (no value, or a value the conversion does not take) with `noReferenceText`. Reference
// 0 names nothing and counts as none. Inline: the range natives ask once per element, and a
// report that names its reference, the usual element, then costs its two field reads and no
// call of the library's own; every other report takes referenceOfReport.
[[nodiscard]] inline ReturnCode referenceOf(int32_t session, jobject report, OopType* oop, jobject exc,
                                            const char* noReferenceText, const char* nullReportText = nullptr) {
    if (report) {
        JNIEnv* e = env();
        if (e->GetByteField(report, bridgeState.fieldIds.report[RF_OBJ_TYPE]) != OBJ_NO_OOP) {
            *oop = low32(e->GetLongField(report, bridgeState.fieldIds.report[RF_OOP]));
            if (*oop != 0) return RC_OK;
        }
    }
    return referenceOfReport(session, report, oop, exc, noReferenceText, nullReportText);
}
// A new database string (a two-byte one with doubleByte) holding `length` bytes of `chars`,
// a pinned text, in *string. Failures are decided by the client library's error poll; a
// string that was not made although no error is pending is refused with `notMadeText`, or,
// without one, written anyway and left to the write's error.
[[nodiscard]] ReturnCode writeDatabaseString(int32_t session, bool doubleByte, const void* chars, int32_t length,
                                             OopType* string, jobject exc, const char* notMadeText);

#endif  // TOVIZAF_BRIDGE_H
