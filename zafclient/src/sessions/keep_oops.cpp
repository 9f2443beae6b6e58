// Adding to the export set: kept references stay alive for the client until released.
#include <string>

#include "objects/object_args.h"
#include "table/operations.h"

namespace zafdb {

void opKeepOops(const OopType* oops, int32_t count) {
    const char* operation = "ZafKeepOops";
    Session* session = requireSession(operation);
    if (!session) return;
    if (count < 0 || (count > 0 && !oops)) {
        raise(ErrorCode::kBadArgument, std::string(operation) + ": count " + std::to_string(count));
        return;
    }
    // All or nothing: one bad reference keeps none of them.
    for (int32_t i = 0; i < count; ++i) {
        if (namesSomething(oops[i])) continue;
        raise(ErrorCode::kNoSuchObject,
              std::string(operation) + ": " + std::to_string(oops[i]) + " at position " + std::to_string(i + 1));
        return;
    }
    // Immediates need no keeping: only heap objects join the export set.
    for (int32_t i = 0; i < count; ++i)
        if (!isImmediate(oops[i])) session->exported.insert(oops[i]);
}

}  // namespace zafdb
