// Operations whose subsystem the embedded database does not serve yet: each leaves a
// pending error "operation not available" and answers a neutral value.
#include "database.h"
#include "operations.h"

namespace zafdb {

// Answers calls to operations that do no work here. The functions leave their parameters unnamed
// and unread, apart from the count of opTakeChangedOops, and pass their public name to
// notAvailable, which raises kNotAvailable with that name as the detail. The caller therefore
// learns from the error which call it was, and must look there, since a nil, 0 or 0.0 alone could
// also be a real answer.
static void notAvailable(const char* operation) { raise(ErrorCode::kNotAvailable, operation); }

// The comma operator runs the raise first and then yields the value on its right, so one return
// statement does both.
OopType opOopOfInt(int32_t) { return notAvailable("ZafOopOfInt"), kNil; }
OopType opOopOfDouble(double) { return notAvailable("ZafOopOfDouble"), kNil; }
int opBoolOf(OopType) { return notAvailable("ZafBoolOf"), 0; }
int opCharOf(OopType) { return notAvailable("ZafCharOf"), 0; }
double opDoubleOf(OopType) { return notAvailable("ZafDoubleOf"), 0.0; }
int32_t opIntOf(OopType) { return notAvailable("ZafIntOf"), 0; }
OopType opNewObject(OopType) { return notAvailable("ZafNewObject"), kNil; }
OopType opNewCalendar(OopType, const CalendarFields*) { return notAvailable("ZafNewCalendar"), kNil; }
// Neither the info record nor the buffer is written, so what the caller had in them stays.
int opFetchObjInfo(OopType, int, int32_t, ZafObjInfo*, void*, int32_t*) { return notAvailable("ZafFetchObjInfo"), 0; }
OopType opReadSlot(OopType, int32_t) { return notAvailable("ZafReadSlot"), kNil; }
int opIsKindOf(OopType, OopType) { return notAvailable("ZafIsKindOf"), 0; }

int32_t opReadBytes(OopType, int32_t, void*, int32_t) { return notAvailable("ZafReadBytes"), 0; }
void opWriteBytes(OopType, OopType, int32_t, const void*, int32_t) { notAvailable("ZafWriteBytes"); }
int32_t opReadOops(OopType, int32_t, OopType*, int32_t) { return notAvailable("ZafReadOops"), 0; }
void opWriteOops(OopType, int32_t, const OopType*, int32_t) { notAvailable("ZafWriteOops"); }
int32_t opReadNamedOops(OopType, int32_t, OopType*, int32_t) { return notAvailable("ZafReadNamedOops"), 0; }
void opWriteNamedOops(OopType, int32_t, const OopType*, int32_t) { notAvailable("ZafWriteNamedOops"); }

void opKeepOops(const OopType*, int32_t) { notAvailable("ZafKeepOops"); }
void opReleaseOops(const OopType*, int32_t) { notAvailable("ZafReleaseOops"); }
void opTakeChangedOops(OopType*, int32_t* count) {
    // The count tells the caller how many entries of the array to read, so it is zeroed before the
    // error is raised; a null count is skipped.
    if (count) *count = 0;
    notAvailable("ZafTakeChangedOops");
}

void opStartExecuteText(const char*, OopType) { notAvailable("ZafStartExecuteText"); }
void opStartExecuteOop(OopType, OopType) { notAvailable("ZafStartExecuteOop"); }
void opStartPerform(OopType, const char*, const OopType*, int32_t) { notAvailable("ZafStartPerform"); }
int opPollResult(OopType**) { return notAvailable("ZafPollResult"), 0; }
OopType opResume(OopType, OopType, int32_t, int32_t) { return notAvailable("ZafResume"), kNil; }

}  // namespace zafdb
