// Control surface of the embedded client library, for tests and tools. The bridge never
// includes this header: it sees only zafrtl.h.
#ifndef ZAFSTANDIN_H
#define ZAFSTANDIN_H

#include "zafrtl.h"

#ifdef __cplusplus
extern "C" {
#endif

typedef struct ZafStandInSettings {
    // Non-null: ZafRtlLoad fails and writes this text as its reason.
    const char* loadFailure;
    // With loadFailure: also leave a pending error carrying the same text.
    int loadFailureRaises;
    // Number of ZafPollResult calls that answer "not ready" before a result is ready.
    int pollsUntilReady;
    // Non-zero: every release, every execution start and every resume collects garbage at once, rather than
    // once enough was allocated.
    int collectEagerly;
    // Names an operation of the table ("ZafNewObject"): while set, every call of it throws a
    // C++ exception inside, of the kind throwKind gives (ZAF_STANDIN_THROW_...), as a fault of
    // the library would. The table answers with a pending error instead.
    const char* throwInside;
    int throwKind;
    // How long, in milliseconds, a database file's commit waits for another's lock before it
    // fails (0: five seconds). The environment variable ZAF_STANDIN_BUSY_TIMEOUT_MS sets it at
    // start-up, for programs that cannot reach the settings.
    int fileBusyTimeoutMs;
    // The steps an execution may run before it stops with error 4043 (0: no limit); resumed, it
    // may run as many again. The environment variable ZAF_STANDIN_STEP_LIMIT sets it at start-up.
    long long executionStepLimit;
    // What ZafIsKindOf answers for true (0: 1), as a library whose true is another nonzero
    // value would. The environment variable ZAF_STANDIN_KIND_OF_TRUE sets it at start-up.
    int kindOfTrue;
    // How many objects a session of a database file keeps of those it read and did not change
    // (0: 100,000); past it, at the end of a call, it lets the least recently read go, to read
    // them again from the file when asked. The environment variable ZAF_STANDIN_FILE_CACHE_OBJECTS
    // sets it at start-up.
    long long fileCacheObjects;
} ZafStandInSettings;

// Kinds of exception for throwInside; any other value of throwKind is thrown as an int.
#define ZAF_STANDIN_THROW_BAD_ALLOC 0
#define ZAF_STANDIN_THROW_LENGTH_ERROR 1

// The settings in force; change them before the operation they steer.
ZAFRTL_API ZafStandInSettings* zafStandInSettings(void);

// The table that ZafRtlLoad publishes. Tests may replace entries (wrapping the original
// ones) to see what the bridge passes and to put answers in place.
ZAFRTL_API ZafRtlFuncs* zafStandInTable(void);

// The table as built, never modified: what wrappers call through to.
ZAFRTL_API const ZafRtlFuncs* zafStandInOriginalTable(void);

// Adds an account (or replaces the password of an existing one).
ZAFRTL_API void zafStandInAddAccount(const char* user, const char* password);

// Leaves a pending error in the current session (or the library when none is current).
ZAFRTL_API void zafStandInRaise(int number, const char* message, int argCount, const OopType* args);

// Writes the printString of a reference into text (cut to size - 1 bytes); answers its
// whole length. For tests that look at results without the object operations.
ZAFRTL_API int zafStandInPrintString(OopType oop, char* text, int size);

// Non-zero when the current session's roots hold the reference.
ZAFRTL_API int zafStandInIsRoot(OopType oop);

// The call log. While a logger is set, every call made through the table that ZafRtlLoad
// publishes, and every ZafRtlLoad, is handed to it as one line once the call has returned.
// Calls through zafStandInTable() or zafStandInOriginalTable() (a test's own) are not logged,
// and a wrapper a test put in the table is logged with the answer it gave. A line reads
//     ZafLogin('zafuser', ****) = 1
//     ZafReadOops(8197, 1, 4) = 2 -> [7 11]
// the operation, its arguments in order, " = " and its answer, " -> " and what it delivered
// through its out-arguments (ZafPollError the error's number, ZafPollResult the result,
// ZafFetchObjInfo the bytes preloaded, the reads what they read, ZafTakeChangedOops the
// references handed out); out-arguments are not listed among the arguments. Texts and bytes
// are quoted, with \xNN for a byte outside printable ASCII and for ' and \; every password
// reads ****; references, counts and flags are decimal numbers; arrays of references read
// [7 11 15]; a calendar's fields {year, dayOfYear, milliseconds, extraRef}; a null pointer null.
typedef void (*ZafStandInCallLogger)(const char* line, void* context);
ZAFRTL_API void zafStandInLogCalls(ZafStandInCallLogger logger, void* context);

// The store's objects, for tests that build or inspect what the operations would refuse or
// cannot show. A view's pointers hold until the store next changes.
typedef struct ZafStandInObject {
    OopType cls;
    int32_t format;  // 0 pointers, 1 bytes, 2 the second pointer format; up to 7
    const OopType* named;
    int32_t namedCount;
    const OopType* indexed;  // the indexed part of a pointer format
    int32_t indexedCount;
    const uint8_t* bytes;  // the indexed part of the byte format
    int32_t byteCount;
} ZafStandInObject;

// Fills `object` with what the reference names in the current session's view (the latest
// commit when none is current); 0 when it names no object there.
ZAFRTL_API int zafStandInLookup(OopType oop, ZafStandInObject* object);
// Makes an object exactly as described, whatever its class or format; answers its reference.
// It is the current session's own, or, outside a session, one every session sees.
ZAFRTL_API OopType zafStandInMake(const ZafStandInObject* object);
// Gives an existing object the class, format and contents described, as a change of the current
// session; 0 when it names none.
ZAFRTL_API int zafStandInReplace(OopType oop, const ZafStandInObject* object);
// A class that the store defines, by name; 0 when there is none.
ZAFRTL_API OopType zafStandInClassNamed(const char* name);
// An integer as the store keeps it: a small integer when it fits, else a new LargeInteger.
ZAFRTL_API OopType zafStandInIntegerOop(int64_t value);
// The number of objects in the store (the committed ones and every session's own), and the
// reference the next one made will have.
ZAFRTL_API int32_t zafStandInObjectCount(void);
ZAFRTL_API OopType zafStandInNextReference(void);

// The current session's export set (ascending), its changed objects (oldest first) and the
// set that records each of them once (ascending): up to `room` into `oops`, answering how
// many there are in all. 0 when no session is current.
ZAFRTL_API int32_t zafStandInExported(OopType* oops, int32_t room);
ZAFRTL_API int32_t zafStandInChanged(OopType* oops, int32_t room);
ZAFRTL_API int32_t zafStandInChangedOnce(OopType* oops, int32_t room);
// Adds a reference to the current session's roots, as the execution engine's state would.
ZAFRTL_API void zafStandInAddRoot(OopType oop);

// Slots of a class (1-based, as ZafReadSlot counts them), and the fewest allocations between
// two collections that are not asked for eagerly.
#define ZAF_STANDIN_CLASS_SLOT_IS_COLLECTION 5
#define ZAF_STANDIN_CLASS_SLOT_HISTORY 12
#define ZAF_STANDIN_COLLECTION_INTERVAL 4096

#ifdef __cplusplus
}
#endif

#endif  // ZAFSTANDIN_H
