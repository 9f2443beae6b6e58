// The loader: publishes the table of operations of the embedded database.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <exception>
#include <new>
#include <stdexcept>
#include <type_traits>

#include "database.h"
#include "table/call_log.h"
#include "table/operations.h"

using namespace zafdb;

namespace {

// An operation's name as a template argument, so that each wrapped entry knows its own.
template <size_t N>
struct OperationName {
    constexpr OperationName(const char (&name)[N]) { std::copy_n(name, N, text); }
    char text[N];
};

// What an operation answers when it fails: nil for a reference, 0 or an empty text otherwise.
template <typename R>
R neutralAnswer() {
    if constexpr (std::is_void_v<R>) {
        return;
    } else if constexpr (std::is_same_v<R, OopType>) {
        return kNil;
    } else if constexpr (std::is_same_v<R, const char*>) {
        return "";
    } else {
        return R{};
    }
}

// The test setting throwInside: the named operation throws as a fault inside it would.
void throwIfAsked(const char* operation) {
    const ZafStandInSettings& settings = db().settings;
    if (!settings.throwInside || std::strcmp(settings.throwInside, operation) != 0) return;
    switch (settings.throwKind) {
        case ZAF_STANDIN_THROW_BAD_ALLOC:
            throw std::bad_alloc();
        case ZAF_STANDIN_THROW_LENGTH_ERROR:
            throw std::length_error("thrown by the test setting throwInside");
        default:
            throw settings.throwKind;
    }
}

// As a call ends, the sessions it ran in keep what they read of a database file within the
// limit: no pointer to a read object outlives the call.
class ReadObjectsLimit {
public:
    ReadObjectsLimit() : session_(db().currentSession) {}
    ReadObjectsLimit(const ReadObjectsLimit&) = delete;
    ReadObjectsLimit& operator=(const ReadObjectsLimit&) = delete;
    ~ReadObjectsLimit() {
        limitReadObjects(session_);
        if (db().currentSession != session_) limitReadObjects(db().currentSession);
    }

private:
    int session_;
};

// The library runs inside the caller's process: a C++ exception that left an operation would
// end it. Every entry of the table is wrapped once here; whatever an operation throws becomes
// a pending error, and the operation answers its neutral value.
template <OperationName name, auto operation>
struct Guarded;

template <OperationName name, typename R, typename... A, R (*operation)(A...)>
struct Guarded<name, operation> {
    static R call(A... args) noexcept {
        try {
            ReadObjectsLimit limit;
            throwIfAsked(name.text);
            return operation(args...);
        } catch (const std::bad_alloc&) {
            raiseInternalError(name.text, "out of memory");
        } catch (const StoreFault& fault) {
            raiseStoreFault(fault);
        } catch (const std::exception& fault) {
            raiseInternalError(name.text, fault.what());
        } catch (...) {
            raiseInternalError(name.text, "an exception of no standard type");
        }
        return neutralAnswer<R>();
    }
};

}  // namespace

#define ZAF_GUARDED(entry) .Zaf##entry = Guarded<"Zaf" #entry, op##entry>::call

static const ZafRtlFuncs kOriginalTable = {
    ZAF_GUARDED(ProductCode),      ZAF_GUARDED(Version),
    ZAF_GUARDED(InitAppName),      ZAF_GUARDED(Init),
    ZAF_GUARDED(SetNet),           ZAF_GUARDED(Login),
    ZAF_GUARDED(CurrentSession),   ZAF_GUARDED(SelectSession),
    ZAF_GUARDED(EndSession),       ZAF_GUARDED(StartDirtyTracking),
    ZAF_GUARDED(PollError),        ZAF_GUARDED(CheckErrors),
    ZAF_GUARDED(OopOfInt),         ZAF_GUARDED(OopOfDouble),
    ZAF_GUARDED(BoolOf),           ZAF_GUARDED(CharOf),
    ZAF_GUARDED(DoubleOf),         ZAF_GUARDED(IntOf),
    ZAF_GUARDED(NewObject),        ZAF_GUARDED(NewCalendar),
    ZAF_GUARDED(FetchObjInfo),     ZAF_GUARDED(ReadSlot),
    ZAF_GUARDED(IsKindOf),         ZAF_GUARDED(ReadBytes),
    ZAF_GUARDED(WriteBytes),       ZAF_GUARDED(ReadOops),
    ZAF_GUARDED(WriteOops),        ZAF_GUARDED(ReadNamedOops),
    ZAF_GUARDED(WriteNamedOops),   ZAF_GUARDED(KeepOops),
    ZAF_GUARDED(ReleaseOops),      ZAF_GUARDED(TakeChangedOops),
    ZAF_GUARDED(StartExecuteText), ZAF_GUARDED(StartExecuteOop),
    ZAF_GUARDED(StartPerform),     ZAF_GUARDED(PollResult),
    ZAF_GUARDED(Resume),
};

#undef ZAF_GUARDED

// The table tests may change; the published one calls through it.
ZafRtlFuncs zafdb::gReplaceableTable = kOriginalTable;

extern "C" {

ZAFRTL_API ZafRtlFuncs* rtlPrivZafRtlFuncs = nullptr;

ZAFRTL_API int ZafRtlLoad(int linkedFlag, const char* path, char* errText, int errTextSize) {
    // Linked and remote both mean the embedded database here. The table is published even
    // when the load fails, so that the caller can still ask ZafPollError for the reason.
    rtlPrivZafRtlFuncs = publishedTable();
    const char* reason = nullptr;
    try {
        Database& d = db();  // the first call builds the store
        if (!d.settings.loadFailure) {
            logLoad(linkedFlag, path, errTextSize, 1, nullptr);
            return 1;
        }
        reason = d.settings.loadFailure;
        if (d.settings.loadFailureRaises) raise(ErrorCode::kLoadFailed, d.settings.loadFailure);
    } catch (...) {
        reason = "internal error: ZafRtlLoad failed inside";
    }
    if (errText && errTextSize > 0) std::snprintf(errText, static_cast<size_t>(errTextSize), "%s", reason);
    logLoad(linkedFlag, path, errTextSize, 0, errText);
    return 0;
}

ZAFRTL_API ZafStandInSettings* zafStandInSettings(void) {
    return &db().settings;
}

ZAFRTL_API ZafRtlFuncs* zafStandInTable(void) {
    return &zafdb::gReplaceableTable;
}

ZAFRTL_API const ZafRtlFuncs* zafStandInOriginalTable(void) {
    return &kOriginalTable;
}

}  // extern "C"
