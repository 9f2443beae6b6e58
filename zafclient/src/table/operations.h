// The operations behind the table, one function per entry (see zafrtl.h for their contracts).
#ifndef ZAFCLIENT_OPERATIONS_H
#define ZAFCLIENT_OPERATIONS_H

#include "zafrtl.h"

namespace zafdb {

// sessions/sessions.cpp
int opProductCode();
// If this throws, Guarded answers an empty text, not null.
const char* opVersion();
void opInitAppName(const char* name, int flag);
int opInit();
void opSetNet(const char* server, const char* netUser, const char* netPassword, const char* netService);
int opLogin(const char* user, const char* password);
int opCurrentSession();
// Guarded trims what was read from a database file for the session before the call and, if it
// differs, the one after it.
void opSelectSession(int session);
void opEndSession();
void opStartDirtyTracking();
// A nonzero answer must come with the record filled in, because the call log then reads its
// number.
int opPollError(ZafErrorRecord* error);
void opCheckErrors();

// values and objects
OopType opOopOfInt(int32_t value);
OopType opOopOfDouble(double value);
int opBoolOf(OopType oop);
int opCharOf(OopType oop);
double opDoubleOf(OopType oop);
int32_t opIntOf(OopType oop);
// An exception in here reaches the caller as kNil with an error pending.
OopType opNewObject(OopType cls);
OopType opNewCalendar(OopType cls, const CalendarFields* fields);
int opFetchObjInfo(OopType oop, int flag, int32_t byteLimit, ZafObjInfo* info, void* buffer, int32_t* count);
OopType opReadSlot(OopType oop, int32_t index);
int opIsKindOf(OopType oop, OopType cls);

// contents
int32_t opReadBytes(OopType oop, int32_t index, void* dest, int32_t count);
void opWriteBytes(OopType nil, OopType oop, int32_t index, const void* bytes, int32_t count);
// The answer must not exceed the elements written to dest: the call log reads that many back, up
// to count.
int32_t opReadOops(OopType oop, int32_t index, OopType* dest, int32_t count);
void opWriteOops(OopType oop, int32_t index, const OopType* oops, int32_t count);
int32_t opReadNamedOops(OopType oop, int32_t index, OopType* dest, int32_t count);
void opWriteNamedOops(OopType oop, int32_t index, const OopType* oops, int32_t count);

// export set and changed objects
void opKeepOops(const OopType* oops, int32_t count);
void opReleaseOops(const OopType* oops, int32_t count);
void opTakeChangedOops(OopType* oops, int32_t* count);

// execution
void opStartExecuteText(const char* source, OopType context);
void opStartExecuteOop(OopType source, OopType context);
void opStartPerform(OopType receiver, const char* selector, const OopType* args, int32_t count);
// With ZAF_RESULT_READY, *result must be null or point to a readable reference, which the call log
// reads right after the call.
int opPollResult(OopType** result);
OopType opResume(OopType process, OopType replacement, int32_t flags, int32_t reserved);

}  // namespace zafdb

#endif  // ZAFCLIENT_OPERATIONS_H
