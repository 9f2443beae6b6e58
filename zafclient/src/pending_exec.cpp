// The execution operations are not served yet: each leaves a pending error
// "operation not available" and answers a neutral value.
#include "database.h"
#include "operations.h"

namespace zafdb {

static void notAvailable(const char* operation) { raise(ErrorCode::kNotAvailable, operation); }

void opStartExecuteText(const char*, OopType) { notAvailable("ZafStartExecuteText"); }
void opStartExecuteOop(OopType, OopType) { notAvailable("ZafStartExecuteOop"); }
void opStartPerform(OopType, const char*, const OopType*, int32_t) { notAvailable("ZafStartPerform"); }
int opPollResult(OopType**) { return notAvailable("ZafPollResult"), 0; }
OopType opResume(OopType, OopType, int32_t, int32_t) { return notAvailable("ZafResume"), kNil; }

}  // namespace zafdb
