#include "ranges.h"

#include <cstdio>

ReturnCode refuseStartIndex(const RangeNames& names, const char* rule, jobject exc) {
    char text[kTextRoom];
    std::snprintf(text, kTextRoom, "%s(): startIndex %s", names.count.native, rule);
    return failGeneric(exc, text);
}
