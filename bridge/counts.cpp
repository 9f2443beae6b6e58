/*
 * Turns the fault that the header's inline check found into its refusal text, cut by snprintf to
 * the local buffer, and reports it through failGeneric, whose code it returns.
 */
#include "counts.h"

#include <cstdio>

ReturnCode refuseCount(const CountNames& names, CountFault fault, jobject exc) {
    // Starting empty keeps the text terminated for None, the one listed case that formats nothing.
    char text[kTextRoom] = "";
    switch (fault) {
        case CountFault::None:
            break;
        case CountFault::AboveBuffer:
            if (names.shortCapacityText)
                std::snprintf(text, kTextRoom, "%s(): buffer size exceeded", names.native);
            else
                std::snprintf(text, kTextRoom, "%s(): %s requested exceeds buffer size", names.native, names.count);
            break;
        case CountFault::Negative:
            std::snprintf(text, kTextRoom, "%s(): %s < 0", names.native, names.count);
            break;
        case CountFault::ArrayMissing:
            std::snprintf(text, kTextRoom, "%s(): %s is null", names.native, names.array);
            break;
        case CountFault::AboveArray:
            std::snprintf(text, kTextRoom, "%s(): %s exceeds length of %s", names.native, names.count, names.array);
            break;
    }
    return failGeneric(exc, text);
}
