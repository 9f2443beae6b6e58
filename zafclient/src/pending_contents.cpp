// The contents and release operations are not served yet: each leaves a pending error
// "operation not available" and answers a neutral value.
#include "database.h"
#include "operations.h"

namespace zafdb {

static void notAvailable(const char* operation) { raise(ErrorCode::kNotAvailable, operation); }

int32_t opReadBytes(OopType, int32_t, void*, int32_t) { return notAvailable("ZafReadBytes"), 0; }
int32_t opReadOops(OopType, int32_t, OopType*, int32_t) { return notAvailable("ZafReadOops"), 0; }
void opWriteOops(OopType, int32_t, const OopType*, int32_t) { notAvailable("ZafWriteOops"); }
int32_t opReadNamedOops(OopType, int32_t, OopType*, int32_t) { return notAvailable("ZafReadNamedOops"), 0; }
void opWriteNamedOops(OopType, int32_t, const OopType*, int32_t) { notAvailable("ZafWriteNamedOops"); }
void opReleaseOops(const OopType*, int32_t) { notAvailable("ZafReleaseOops"); }
void opTakeChangedOops(OopType*, int32_t* count) {
    if (count) *count = 0;
    notAvailable("ZafTakeChangedOops");
}

}  // namespace zafdb
