#include <algorithm>
#include <cstdio>
#include <cstring>

#include "database.h"

namespace zafdb {

const char* errorText(ErrorCode code) {
    for (const ErrorEntry& entry : kErrorCatalogue)
        if (entry.code == code) return entry.text;
    return "unknown error";
}

// A record of the category every error has, with nothing else in it yet.
static ZafErrorRecord blankRecord(int number, OopType context) {
    ZafErrorRecord record;
    std::memset(&record, 0, sizeof record);
    record.category = kErrorCategory;
    record.number = number;
    record.context = context;
    return record;
}

static ZafErrorRecord makeRecord(int number, const std::string& text, OopType context,
                                 const std::vector<OopType>& args) {
    ZafErrorRecord record = blankRecord(number, context);
    std::strncpy(record.message, text.c_str(), sizeof record.message - 1);
    const size_t count = std::min(args.size(), static_cast<size_t>(kMaxErrorArgs));
    for (size_t i = 0; i < count; ++i) record.args[i] = args[i];
    record.argCount = static_cast<int32_t>(count);
    return record;
}

void raiseRecord(const ZafErrorRecord& record) {
    // The first error stands: a later one while it is pending would hide the cause.
    Session* session = currentSession();
    std::optional<ZafErrorRecord>& slot = session ? session->pendingError : db().pendingError;
    if (!slot) slot = record;
}

ZafErrorRecord errorRecord(ErrorCode code, const std::string& detail, OopType context,
                           const std::vector<OopType>& args) {
    std::string text = errorText(code);
    if (!detail.empty()) text += ": " + detail;
    return makeRecord(static_cast<int>(code), text, context, args);
}

void raise(ErrorCode code, const std::string& detail, OopType context, const std::vector<OopType>& args) {
    raiseRecord(errorRecord(code, detail, context, args));
}

void raiseStoreFault(const StoreFault& fault) noexcept {
    try {
        raise(fault.failure.code, fault.failure.detail);
    } catch (...) {
        raiseInternalError("the committed side", "out of memory");
    }
}

void raiseInternalError(const char* operation, const char* reason) noexcept {
    // Made without allocating: the fault may have been that memory ran out.
    ZafErrorRecord record = blankRecord(static_cast<int>(ErrorCode::kInternalError), kNil);
    std::snprintf(record.message, sizeof record.message, "%s: %s: %s", errorText(ErrorCode::kInternalError), operation,
                  reason);
    try {
        raiseRecord(record);
    } catch (...) {
        // The store itself cannot be reached: there is nowhere to leave the error.
    }
}

}  // namespace zafdb

extern "C" ZAFRTL_API void zafStandInRaise(int number, const char* message, int argCount, const OopType* args) {
    std::vector<OopType> list;
    for (int i = 0; i < argCount && i < zafdb::kMaxErrorArgs; ++i) list.push_back(args[i]);
    zafdb::raiseRecord(zafdb::makeRecord(number, message ? message : "", zafdb::kNil, list));
}
