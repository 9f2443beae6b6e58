// Interface of the client library as the bridge sees it: the loader entry point, the
// table of operations it publishes, and the records those operations fill.
//
// All references are 32-bit OopType values; texts are NUL-terminated modified UTF-8;
// indices into objects are 1-based. Errors are never returned directly: an operation
// that fails leaves a pending error that ZafPollError hands over once.
#ifndef ZAFRTL_H
#define ZAFRTL_H

#include <stddef.h>
#include <stdint.h>

#if defined(_WIN32)
#if defined(ZAFRTL_BUILDING)
#define ZAFRTL_API __declspec(dllexport)
#else
#define ZAFRTL_API __declspec(dllimport)
#endif
#else
#define ZAFRTL_API __attribute__((visibility("default")))
#endif

#ifdef __cplusplus
extern "C" {
#endif

typedef uint32_t OopType;

// Error record filled by ZafPollError; 464 bytes on every platform.
typedef struct ZafErrorRecord {
    OopType category;   // 0
    int32_t number;     // 4
    OopType context;    // 8
    char message[404];  // 12, NUL-terminated
    OopType args[10];   // 416, the first argCount are meaningful
    int32_t argCount;   // 456, 0 to 10
    uint32_t fatal;     // 460, nonzero means fatal
} ZafErrorRecord;

// Object information filled by ZafFetchObjInfo; 24 bytes, little-endian on every target.
typedef struct ZafObjInfo {
    int32_t namedSize;   // 0
    uint32_t reserved1;  // 4
    OopType objClass;    // 8
    uint32_t reserved2;  // 12
    int32_t objSize;     // 16, named plus indexed
    uint16_t bits;       // 20, bits 13-15 format, bit 11 collection
    uint16_t reserved3;  // 22
} ZafObjInfo;

#define ZAF_INFO_FORMAT_SHIFT 13
#define ZAF_INFO_COLLECTION_BIT 0x0800u

// Fields of a new calendar value (ZafNewCalendar); 16 bytes.
typedef struct CalendarFields {
    int32_t year;
    int32_t dayOfYear;
    int32_t milliseconds;
    OopType extraRef;
} CalendarFields;

// The operations, in one table that ZafRtlLoad publishes through rtlPrivZafRtlFuncs.
typedef struct ZafRtlFuncs {
    // Product and start-up
    int (*ZafProductCode)(void);
    const char* (*ZafVersion)(void);
    void (*ZafInitAppName)(const char* name, int flag);
    int (*ZafInit)(void);
    // Sessions
    void (*ZafSetNet)(const char* server, const char* netUser, const char* netPassword, const char* netService);
    int (*ZafLogin)(const char* user, const char* password);
    int (*ZafCurrentSession)(void);
    void (*ZafSelectSession)(int session);
    void (*ZafEndSession)(void);
    void (*ZafStartDirtyTracking)(void);
    // Errors
    int (*ZafPollError)(ZafErrorRecord* error);
    void (*ZafCheckErrors)(void);
    // Values
    OopType (*ZafOopOfInt)(int32_t value);
    OopType (*ZafOopOfDouble)(double value);
    int (*ZafBoolOf)(OopType oop);
    int (*ZafCharOf)(OopType oop);
    double (*ZafDoubleOf)(OopType oop);
    int32_t (*ZafIntOf)(OopType oop);
    // Objects
    OopType (*ZafNewObject)(OopType cls);
    OopType (*ZafNewCalendar)(OopType cls, const CalendarFields* fields);
    int (*ZafFetchObjInfo)(OopType oop, int flag, int32_t byteLimit, ZafObjInfo* info, void* buffer, int32_t* count);
    OopType (*ZafReadSlot)(OopType oop, int32_t index);
    int (*ZafIsKindOf)(OopType oop, OopType cls);
    // Contents
    int32_t (*ZafReadBytes)(OopType oop, int32_t index, void* dest, int32_t count);
    void (*ZafWriteBytes)(OopType nil, OopType oop, int32_t index, const void* bytes, int32_t count);
    int32_t (*ZafReadOops)(OopType oop, int32_t index, OopType* dest, int32_t count);
    void (*ZafWriteOops)(OopType oop, int32_t index, const OopType* oops, int32_t count);
    int32_t (*ZafReadNamedOops)(OopType oop, int32_t index, OopType* dest, int32_t count);
    void (*ZafWriteNamedOops)(OopType oop, int32_t index, const OopType* oops, int32_t count);
    // Export set and changed objects
    void (*ZafKeepOops)(const OopType* oops, int32_t count);
    void (*ZafReleaseOops)(const OopType* oops, int32_t count);
    void (*ZafTakeChangedOops)(OopType* oops, int32_t* count);
    // Execution
    void (*ZafStartExecuteText)(const char* source, OopType context);
    void (*ZafStartExecuteOop)(OopType source, OopType context);
    void (*ZafStartPerform)(OopType receiver, const char* selector, const OopType* args, int32_t count);
    int (*ZafPollResult)(OopType** result);
    OopType (*ZafResume)(OopType process, OopType replacement, int32_t flags, int32_t reserved);
} ZafRtlFuncs;

// ZafPollResult's answer once the result is ready.
#define ZAF_RESULT_READY 2

// Loads the client library. linkedFlag 1 asks for the linked (in-process) library, 0 for
// the remote one; path may be null. Answers non-zero when loaded; otherwise errText holds
// the reason, and ZafPollError through the table still answers.
ZAFRTL_API int ZafRtlLoad(int linkedFlag, const char* path, char* errText, int errTextSize);

// The table of operations, valid once ZafRtlLoad has been called.
ZAFRTL_API extern ZafRtlFuncs* rtlPrivZafRtlFuncs;

#ifdef __cplusplus
}  // extern "C"

static_assert(sizeof(OopType) == 4, "OopType is 32 bits");
static_assert(offsetof(ZafErrorRecord, category) == 0, "ZafErrorRecord layout");
static_assert(offsetof(ZafErrorRecord, number) == 4, "ZafErrorRecord layout");
static_assert(offsetof(ZafErrorRecord, context) == 8, "ZafErrorRecord layout");
static_assert(offsetof(ZafErrorRecord, message) == 12, "ZafErrorRecord layout");
static_assert(offsetof(ZafErrorRecord, args) == 416, "ZafErrorRecord layout");
static_assert(offsetof(ZafErrorRecord, argCount) == 456, "ZafErrorRecord layout");
static_assert(offsetof(ZafErrorRecord, fatal) == 460, "ZafErrorRecord layout");
static_assert(sizeof(ZafErrorRecord) == 464, "ZafErrorRecord size");
static_assert(offsetof(ZafObjInfo, namedSize) == 0, "ZafObjInfo layout");
static_assert(offsetof(ZafObjInfo, objClass) == 8, "ZafObjInfo layout");
static_assert(offsetof(ZafObjInfo, objSize) == 16, "ZafObjInfo layout");
static_assert(offsetof(ZafObjInfo, bits) == 20, "ZafObjInfo layout");
static_assert(sizeof(ZafObjInfo) == 24, "ZafObjInfo size");
static_assert(offsetof(CalendarFields, year) == 0, "CalendarFields layout");
static_assert(offsetof(CalendarFields, dayOfYear) == 4, "CalendarFields layout");
static_assert(offsetof(CalendarFields, milliseconds) == 8, "CalendarFields layout");
static_assert(offsetof(CalendarFields, extraRef) == 12, "CalendarFields layout");
static_assert(sizeof(CalendarFields) == 16, "CalendarFields size");
#endif

#endif  // ZAFRTL_H
