// The object store operations are not served yet: each leaves a pending error
// "operation not available" and answers a neutral value.
#include "database.h"
#include "operations.h"

namespace zafdb {

// The operation's name is the error's whole detail. Callers that answer something use the comma
// operator: the error is raised first, then the value after the comma is returned.
static void notAvailable(const char* operation) { raise(ErrorCode::kNotAvailable, operation); }

OopType opOopOfInt(int32_t) { return notAvailable("ZafOopOfInt"), kNil; }
OopType opOopOfDouble(double) { return notAvailable("ZafOopOfDouble"), kNil; }
// This 0 looks the same as a real answer, so only the pending error tells them apart.
int opBoolOf(OopType) { return notAvailable("ZafBoolOf"), 0; }
int opCharOf(OopType) { return notAvailable("ZafCharOf"), 0; }
double opDoubleOf(OopType) { return notAvailable("ZafDoubleOf"), 0.0; }
int32_t opIntOf(OopType) { return notAvailable("ZafIntOf"), 0; }
// Nil stands in for the reference; no object is allocated.
OopType opNewObject(OopType) { return notAvailable("ZafNewObject"), kNil; }
OopType opNewCalendar(OopType, const CalendarFields*) { return notAvailable("ZafNewCalendar"), kNil; }
// The info, buffer and count arguments are left unwritten, so a caller must not read them
// afterwards.
int opFetchObjInfo(OopType, int, int32_t, ZafObjInfo*, void*, int32_t*) { return notAvailable("ZafFetchObjInfo"), 0; }
OopType opReadSlot(OopType, int32_t) { return notAvailable("ZafReadSlot"), kNil; }
int opIsKindOf(OopType, OopType) { return notAvailable("ZafIsKindOf"), 0; }
void opWriteBytes(OopType, OopType, int32_t, const void*, int32_t) { notAvailable("ZafWriteBytes"); }
void opKeepOops(const OopType*, int32_t) { notAvailable("ZafKeepOops"); }

}  // namespace zafdb
