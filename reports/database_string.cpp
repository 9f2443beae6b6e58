// New database strings: the client library copies a pinned text into a new object.
#include "frame.h"
#include "report_fields.h"

ReturnCode writeDatabaseString(int32_t session, bool doubleByte, const void* chars, int32_t length, OopType* string,
                               jobject exc, const char* notMadeText) {
    *string = zaf().ZafNewObject(doubleByte ? DBSTRING_CLASS_OOP : STRING_CLASS_OOP);
    if (pollPendingError(exc)) return failReported(session);
    if (*string == 0 && notMadeText) return failGeneric(exc, notMadeText);
    zaf().ZafWriteBytes(NIL_OOP, *string, 1, chars, length);
    if (pollPendingError(exc)) return failReported(session);
    return RC_OK;
}
