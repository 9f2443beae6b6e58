// The loader: publishes the table of operations of the embedded database.
#include <cstdio>
#include <cstring>

#include "database.h"
#include "operations.h"

using namespace zafdb;

// Stays const for the whole run: gTable starts as a copy of it, and zafStandInOriginalTable hands
// it out read-only, so the first entries can still be read after a caller has changed gTable.
static const ZafRtlFuncs kOriginalTable = {
    .ZafProductCode = opProductCode,
    .ZafVersion = opVersion,
    .ZafInitAppName = opInitAppName,
    .ZafInit = opInit,
    .ZafSetNet = opSetNet,
    .ZafLogin = opLogin,
    .ZafCurrentSession = opCurrentSession,
    .ZafSelectSession = opSelectSession,
    .ZafEndSession = opEndSession,
    .ZafStartDirtyTracking = opStartDirtyTracking,
    .ZafPollError = opPollError,
    .ZafCheckErrors = opCheckErrors,
    .ZafOopOfInt = opOopOfInt,
    .ZafOopOfDouble = opOopOfDouble,
    .ZafBoolOf = opBoolOf,
    .ZafCharOf = opCharOf,
    .ZafDoubleOf = opDoubleOf,
    .ZafIntOf = opIntOf,
    .ZafNewObject = opNewObject,
    .ZafNewCalendar = opNewCalendar,
    .ZafFetchObjInfo = opFetchObjInfo,
    .ZafReadSlot = opReadSlot,
    .ZafIsKindOf = opIsKindOf,
    .ZafReadBytes = opReadBytes,
    .ZafWriteBytes = opWriteBytes,
    .ZafReadOops = opReadOops,
    .ZafWriteOops = opWriteOops,
    .ZafReadNamedOops = opReadNamedOops,
    .ZafWriteNamedOops = opWriteNamedOops,
    .ZafKeepOops = opKeepOops,
    .ZafReleaseOops = opReleaseOops,
    .ZafTakeChangedOops = opTakeChangedOops,
    .ZafStartExecuteText = opStartExecuteText,
    .ZafStartExecuteOop = opStartExecuteOop,
    .ZafStartPerform = opStartPerform,
    .ZafPollResult = opPollResult,
    .ZafResume = opResume,
};

// The one writable table. ZafRtlLoad and zafStandInTable give out this same object, so an entry
// replaced through either pointer takes effect for everyone who calls through it.
static ZafRtlFuncs gTable = kOriginalTable;

extern "C" {

// Null until the first ZafRtlLoad; nothing here sets it back to null afterwards.
ZAFRTL_API ZafRtlFuncs* rtlPrivZafRtlFuncs = nullptr;

ZAFRTL_API int ZafRtlLoad(int /*linkedFlag*/, const char* /*path*/, char* errText, int errTextSize) {
    // Linked and remote both mean the embedded database here. The table is published even
    // when the load fails, so that the caller can still ask ZafPollError for the reason.
    rtlPrivZafRtlFuncs = &gTable;
    Database& d = db();
    if (!d.settings.loadFailure) return 1;
    // snprintf cuts the reason to the room given and always ends it with a zero: a size of 8 keeps
    // 7 characters. Without a buffer the text is skipped and the result is still 0.
    if (errText && errTextSize > 0)
        std::snprintf(errText, static_cast<size_t>(errTextSize), "%s", d.settings.loadFailure);
    // Without this flag the failure shows only in the result 0 and in errText, and no error is
    // raised for it.
    if (d.settings.loadFailureRaises) raise(ErrorCode::kLoadFailed, d.settings.loadFailure);
    return 0;
}

ZAFRTL_API ZafStandInSettings* zafStandInSettings(void) {
    return &db().settings;
}

ZAFRTL_API ZafRtlFuncs* zafStandInTable(void) {
    return &gTable;
}

ZAFRTL_API const ZafRtlFuncs* zafStandInOriginalTable(void) {
    return &kOriginalTable;
}

}  // extern "C"
