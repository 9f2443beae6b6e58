// The report conversions are not built yet: both refuse with a generic error.
#include "frame.h"

ReturnCode getOop(int32_t, jobject, OopType*, jobject exc) {
    return failGeneric(exc, "getOop(): not available in this build");
}

ReturnCode fillReport(int32_t, OopType, jobject, jobject exc, bool) {
    return failGeneric(exc, "fillReport(): not available in this build");
}
