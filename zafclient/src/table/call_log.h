// The table that ZafRtlLoad publishes: it passes every call on to the table tests may change,
// and describes it in the call log while a test listens (zafstandin.h).
#ifndef ZAFCLIENT_CALL_LOG_H
#define ZAFCLIENT_CALL_LOG_H

#include "zafrtl.h"

namespace zafdb {

// The table tests may change (zafStandInTable), defined by the loader.
extern ZafRtlFuncs gReplaceableTable;

// The table ZafRtlLoad publishes.
ZafRtlFuncs* publishedTable();

// Describes a ZafRtlLoad that answered `answer` (errText holds its reason when it failed).
void logLoad(int linkedFlag, const char* path, int errTextSize, int answer, const char* errText);

}  // namespace zafdb

#endif  // ZAFCLIENT_CALL_LOG_H
