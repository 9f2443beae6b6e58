// The published table: each entry calls the replaceable one, then describes the call.
#include "table/call_log.h"

#include <algorithm>
#include <string>
#include <type_traits>

#include "objects/float_text.h"
#include "zafstandin.h"

namespace zafdb {

namespace {

// Forwards each call to the replaceable table first and then, while a logger is set, describes it
// in one line of text. Entries made only of numbers come from the Plain template, range reads and
// writes from readRange and writeRange, and those with text, structures or output pointers are
// written by hand. The loader publishes the finished table through publishedTable and reports its
// own calls through logLoad. zafStandInLogCalls sets the logger and its context together.
ZafStandInCallLogger gLogger = nullptr;
// Handed back to the logger with every line and never looked into here.
void* gLoggerContext = nullptr;

// Where every call goes on to: the wrappers a test put in place, or the operations.
const ZafRtlFuncs& next() {
    // Read anew on each call, so an entry that a test swaps takes effect with the next call, with
    // no change to gPublishedTable.
    return gReplaceableTable;
}

// One line of the log: "Name(arg, arg) = answer -> out".
class Line {
public:
    explicit Line(const char* operation) : text_(operation) { text_ += '('; }
    Line& arg(const std::string& value) {
        if (!firstArgument_) text_ += ", ";
        firstArgument_ = false;
        text_ += value;
        return *this;
    }
    Line& answer(const std::string& value) {
        close();
        text_ += " = ";
        text_ += value;
        return *this;
    }
    Line& out(const std::string& value) {
        close();
        text_ += " -> ";
        text_ += value;
        return *this;
    }
    const std::string& text() {
        close();
        return text_;
    }

private:
    // The first of answer, out and text to run writes the bracket, and later ones find it done.
    // All arguments must therefore be added before them, and a line without arguments still reads
    // "Name()".
    void close() {
        if (closed_) return;
        closed_ = true;
        text_ += ')';
    }
    std::string text_;
    bool firstArgument_ = true;
    bool closed_ = false;
};

// Builds the line and hands it to the logger. The log never fails the call it describes:
// a line that cannot be made is left out.
template <typename Describe>
void log(const char* operation, Describe describe) noexcept {
    // The function is noexcept, so without the catch below a failed allocation, or an exception
    // from the logger itself, would end the process.
    try {
        Line line(operation);
        describe(line);
        // The text belongs to the local line and is gone after this call, so a logger that wants
        // to keep it must copy it.
        gLogger(line.text().c_str(), gLoggerContext);
    } catch (...) {
    }
}

template <typename T>
std::string num(T value) {
    return std::to_string(value);
}

std::string real(double value) {
    return shortestFloatText(value);
}

// Printable ASCII stays as it is and the rest becomes hex, as do the quote and the backslash, so
// that the end of the text is unmistakable. The bytes 41 27 0A give 'A\x27\x0a'.
std::string quoted(const char* bytes, size_t count) {
    static const char kHex[] = "0123456789abcdef";
    std::string text = "'";
    for (size_t i = 0; i < count; ++i) {
        // Where char is signed, byte E9 would be negative and the shift below would index outside
        // kHex; unsigned it gives 14 and 9, so "e9".
        const auto byte = static_cast<unsigned char>(bytes[i]);
        if (byte >= 0x20 && byte < 0x7F && byte != '\'' && byte != '\\') {
            text += static_cast<char>(byte);
        } else {
            text += "\\x";
            text += kHex[byte >> 4];
            text += kHex[byte & 15];
        }
    }
    return text + "'";
}

std::string text(const char* value) {
    // A null pointer reads null without quotes, which keeps it apart from the text 'null'.
    return value ? quoted(value, std::char_traits<char>::length(value)) : "null";
}

std::string secret(const char* value) {
    // Tells only whether a value was given, not its length or content.
    return value ? "****" : "null";
}

std::string bytes(const void* value, int32_t count) {
    if (!value) return "null";
    // A negative count becomes 0 before the cast, which would otherwise turn -1 into a huge size.
    return quoted(static_cast<const char*>(value), count > 0 ? static_cast<size_t>(count) : 0);
}

std::string refs(const OopType* oops, int32_t count) {
    // A null array reads null, while an array with a count of 0 or less reads [].
    if (!oops) return "null";
    std::string text = "[";
    for (int32_t i = 0; i < count; ++i) {
        if (i) text += ' ';
        text += num(oops[i]);
    }
    return text + "]";
}

std::string fields(const CalendarFields* f) {
    if (!f) return "null";
    std::string text = "{";
    text += num(f->year);
    text += ", ";
    text += num(f->dayOfYear);
    text += ", ";
    text += num(f->milliseconds);
    text += ", ";
    text += num(f->extraRef);
    return text + "}";
}

// What a read delivered: no more than it was asked for, whatever it answered.
int32_t delivered(int32_t answer, int32_t count) {
    // Asked for 10 and answering 3 gives 3; asked for 4 and answering 9 gives 4; an answer of -1
    // gives 0. The inner max keeps the upper bound at 0 or more, since std::clamp needs its bounds
    // in order.
    return std::clamp<int32_t>(answer, 0, std::max<int32_t>(count, 0));
}

// A range's contents: the bytes of a byte read, the references of the others.
std::string contents(const void* values, int32_t count) {
    return bytes(values, count);
}
// For an OopType pointer this overload is a closer match than the void one, so the Element type of
// readRange decides how the contents are printed.
std::string contents(const OopType* oops, int32_t count) {
    return refs(oops, count);
}

// Numbers as they are, doubles in their shortest form.
std::string plain(double value) {
    // std::to_string would print six decimals, 0.1 as 0.100000. A double picks this overload
    // because a plain function wins over a template that fits equally well.
    return real(value);
}
template <typename T>
std::string plain(T value) {
    // std::to_string takes no pointers, so a Plain entry for an operation with a pointer argument
    // does not compile. Such an operation needs a function of its own.
    return num(value);
}

// An operation's name as a template argument: the entries below are made from templates.
template <size_t N>
struct Name {
    // Not explicit, so that a string literal converts to a template argument. N counts the closing
    // zero, which is copied too, so text can be used as a C string.
    constexpr Name(const char (&name)[N]) { std::copy_n(name, N, text); }
    char text[N];
};

// The entries whose line is their arguments and their answer, each of them a number.
template <Name operation, auto entry>
struct Plain;
template <Name operation, typename R, typename... A, R (*ZafRtlFuncs::*entry)(A...)>
struct Plain<operation, entry> {
    // Has the same signature as the entry it stands for, taken apart by the specialization, so its
    // address fits the field of the table.
    static R call(A... args) {
        if constexpr (std::is_void_v<R>) {
            (next().*entry)(args...);
            // The comma fold runs from left to right, which keeps the arguments in their order.
            // With no arguments it expands to nothing and leaves l unused.
            if (gLogger) log(operation.text, [&]([[maybe_unused]] Line& l) { (l.arg(plain(args)), ...); });
        } else {
            const R answer = (next().*entry)(args...);
            // Tested before anything is built, so a call costs no text while nobody listens.
            if (gLogger) {
                log(operation.text, [&](Line& l) {
                    (l.arg(plain(args)), ...);
                    l.answer(plain(answer));
                });
            }
            return answer;
        }
    }
};

// The reads of a range: the line ends in what was delivered.
template <Name operation, auto entry, typename Element>
int32_t readRange(OopType oop, int32_t index, Element* dest, int32_t count) {
    const int32_t answer = (next().*entry)(oop, index, dest, count);
    if (gLogger) {
        log(operation.text, [&](Line& l) {
            l.arg(num(oop)).arg(num(index)).arg(num(count)).answer(num(answer));
            // Only the delivered elements are read back, as the rest of dest may never have been
            // written. A read of 8 bytes that answers 3 could end in "8) = 3 -> 'abc'".
            l.out(contents(dest, delivered(answer, count)));
        });
    }
    return answer;
}

// The writes of a range of references.
template <Name operation, auto entry>
void writeRange(OopType oop, int32_t index, const OopType* oops, int32_t count) {
    (next().*entry)(oop, index, oops, count);
    if (gLogger) {
        // The entry answers nothing, so the line shows what the caller passed in, whether or not
        // the write took place.
        log(operation.text, [&](Line& l) { l.arg(num(oop)).arg(num(index)).arg(refs(oops, count)).arg(num(count)); });
    }
}

// The published entries, one per operation.

const char* version() {
    const char* answer = next().ZafVersion();
    if (gLogger) log("ZafVersion", [&](Line& l) { l.answer(text(answer)); });
    return answer;
}

void initAppName(const char* name, int flag) {
    next().ZafInitAppName(name, flag);
    if (gLogger) log("ZafInitAppName", [&](Line& l) { l.arg(text(name)).arg(num(flag)); });
}

void setNet(const char* server, const char* netUser, const char* netPassword, const char* netService) {
    next().ZafSetNet(server, netUser, netPassword, netService);
    if (gLogger) {
        log("ZafSetNet",
            [&](Line& l) { l.arg(text(server)).arg(text(netUser)).arg(secret(netPassword)).arg(text(netService)); });
    }
}

int login(const char* user, const char* password) {
    const int answer = next().ZafLogin(user, password);
    if (gLogger) log("ZafLogin", [&](Line& l) { l.arg(text(user)).arg(secret(password)).answer(num(answer)); });
    return answer;
}

int pollError(ZafErrorRecord* error) {
    const int answer = next().ZafPollError(error);
    if (gLogger) {
        log("ZafPollError", [&](Line& l) {
            // The record is an output, so it appears among the arguments only when it is null.
            if (!error) l.arg("null");
            l.answer(num(answer));
            // The number is read only after a nonzero answer; otherwise the record may hold
            // nothing from this call.
            if (answer && error) l.out(num(error->number));
        });
    }
    return answer;
}

OopType newCalendar(OopType cls, const CalendarFields* f) {
    const OopType answer = next().ZafNewCalendar(cls, f);
    if (gLogger) log("ZafNewCalendar", [&](Line& l) { l.arg(num(cls)).arg(fields(f)).answer(num(answer)); });
    return answer;
}

int fetchObjInfo(OopType oop, int flag, int32_t byteLimit, ZafObjInfo* info, void* buffer, int32_t* count) {
    const int answer = next().ZafFetchObjInfo(oop, flag, byteLimit, info, buffer, count);
    if (gLogger) {
        log("ZafFetchObjInfo", [&](Line& l) {
            l.arg(num(oop)).arg(num(flag)).arg(num(byteLimit)).answer(num(answer));
            // Read after the call, so this is the count the operation left there and not the one
            // passed in.
            if (count) l.out(num(*count));
        });
    }
    return answer;
}

void writeBytes(OopType nil, OopType oop, int32_t index, const void* values, int32_t count) {
    next().ZafWriteBytes(nil, oop, index, values, count);
    if (gLogger) {
        log("ZafWriteBytes",
            [&](Line& l) { l.arg(num(nil)).arg(num(oop)).arg(num(index)).arg(bytes(values, count)).arg(num(count)); });
    }
}

void keepOops(const OopType* oops, int32_t count) {
    next().ZafKeepOops(oops, count);
    if (gLogger) log("ZafKeepOops", [&](Line& l) { l.arg(refs(oops, count)).arg(num(count)); });
}

void releaseOops(const OopType* oops, int32_t count) {
    next().ZafReleaseOops(oops, count);
    if (gLogger) log("ZafReleaseOops", [&](Line& l) { l.arg(refs(oops, count)).arg(num(count)); });
}

void takeChangedOops(OopType* oops, int32_t* count) {
    // The count goes in as the room offered and comes back as the number handed out.
    const int32_t room = count ? *count : 0;
    next().ZafTakeChangedOops(oops, count);
    if (gLogger) {
        log("ZafTakeChangedOops", [&](Line& l) {
            if (!count) {
                // The line then reads "ZafTakeChangedOops(null)"; the return leaves only the
                // lambda.
                l.arg("null");
                return;
            }
            // With room for 10 and 3 handed out, the line shows 10 as the argument and three
            // references after the arrow.
            l.arg(num(room)).out(refs(oops, delivered(*count, room)));
        });
    }
}

void startExecuteText(const char* source, OopType context) {
    next().ZafStartExecuteText(source, context);
    if (gLogger) log("ZafStartExecuteText", [&](Line& l) { l.arg(text(source)).arg(num(context)); });
}

void startPerform(OopType receiver, const char* selector, const OopType* args, int32_t count) {
    next().ZafStartPerform(receiver, selector, args, count);
    if (gLogger) {
        log("ZafStartPerform",
            [&](Line& l) { l.arg(num(receiver)).arg(text(selector)).arg(refs(args, count)).arg(num(count)); });
    }
}

int pollResult(OopType** result) {
    const int answer = next().ZafPollResult(result);
    if (gLogger) {
        log("ZafPollResult", [&](Line& l) {
            if (!result) l.arg("null");
            l.answer(num(answer));
            // Followed only when a result is ready, and even then the inner pointer is tested
            // before the reference behind it is read.
            if (result && answer == ZAF_RESULT_READY) l.out(*result ? num(**result) : "null");
        });
    }
    return answer;
}

// A field left out here would be a null function pointer for the callers, so a new operation needs
// its line in this table as well as in the loader's. Designated initializers must follow the order
// in which ZafRtlFuncs declares its fields.
ZafRtlFuncs gPublishedTable = {
    .ZafProductCode = Plain<"ZafProductCode", &ZafRtlFuncs::ZafProductCode>::call,
    .ZafVersion = version,
    .ZafInitAppName = initAppName,
    .ZafInit = Plain<"ZafInit", &ZafRtlFuncs::ZafInit>::call,
    .ZafSetNet = setNet,
    .ZafLogin = login,
    .ZafCurrentSession = Plain<"ZafCurrentSession", &ZafRtlFuncs::ZafCurrentSession>::call,
    .ZafSelectSession = Plain<"ZafSelectSession", &ZafRtlFuncs::ZafSelectSession>::call,
    .ZafEndSession = Plain<"ZafEndSession", &ZafRtlFuncs::ZafEndSession>::call,
    .ZafStartDirtyTracking = Plain<"ZafStartDirtyTracking", &ZafRtlFuncs::ZafStartDirtyTracking>::call,
    .ZafPollError = pollError,
    .ZafCheckErrors = Plain<"ZafCheckErrors", &ZafRtlFuncs::ZafCheckErrors>::call,
    .ZafOopOfInt = Plain<"ZafOopOfInt", &ZafRtlFuncs::ZafOopOfInt>::call,
    .ZafOopOfDouble = Plain<"ZafOopOfDouble", &ZafRtlFuncs::ZafOopOfDouble>::call,
    .ZafBoolOf = Plain<"ZafBoolOf", &ZafRtlFuncs::ZafBoolOf>::call,
    .ZafCharOf = Plain<"ZafCharOf", &ZafRtlFuncs::ZafCharOf>::call,
    .ZafDoubleOf = Plain<"ZafDoubleOf", &ZafRtlFuncs::ZafDoubleOf>::call,
    .ZafIntOf = Plain<"ZafIntOf", &ZafRtlFuncs::ZafIntOf>::call,
    .ZafNewObject = Plain<"ZafNewObject", &ZafRtlFuncs::ZafNewObject>::call,
    .ZafNewCalendar = newCalendar,
    .ZafFetchObjInfo = fetchObjInfo,
    .ZafReadSlot = Plain<"ZafReadSlot", &ZafRtlFuncs::ZafReadSlot>::call,
    .ZafIsKindOf = Plain<"ZafIsKindOf", &ZafRtlFuncs::ZafIsKindOf>::call,
    .ZafReadBytes = readRange<"ZafReadBytes", &ZafRtlFuncs::ZafReadBytes, void>,
    .ZafWriteBytes = writeBytes,
    .ZafReadOops = readRange<"ZafReadOops", &ZafRtlFuncs::ZafReadOops, OopType>,
    .ZafWriteOops = writeRange<"ZafWriteOops", &ZafRtlFuncs::ZafWriteOops>,
    .ZafReadNamedOops = readRange<"ZafReadNamedOops", &ZafRtlFuncs::ZafReadNamedOops, OopType>,
    .ZafWriteNamedOops = writeRange<"ZafWriteNamedOops", &ZafRtlFuncs::ZafWriteNamedOops>,
    .ZafKeepOops = keepOops,
    .ZafReleaseOops = releaseOops,
    .ZafTakeChangedOops = takeChangedOops,
    .ZafStartExecuteText = startExecuteText,
    .ZafStartExecuteOop = Plain<"ZafStartExecuteOop", &ZafRtlFuncs::ZafStartExecuteOop>::call,
    .ZafStartPerform = startPerform,
    .ZafPollResult = pollResult,
    .ZafResume = Plain<"ZafResume", &ZafRtlFuncs::ZafResume>::call,
};

}  // namespace

ZafRtlFuncs* publishedTable() {
    return &gPublishedTable;
}

void logLoad(int linkedFlag, const char* path, int errTextSize, int answer, const char* errText) {
    // log calls gLogger without testing it, and its catch would not help against a null function
    // pointer, so each caller has to test first.
    if (!gLogger) return;
    log("ZafRtlLoad", [&](Line& l) {
        l.arg(num(linkedFlag)).arg(text(path)).arg(num(errTextSize)).answer(num(answer));
        // The text is read only after a failure and with room for it, the case in which ZafRtlLoad
        // has written a terminated reason. Otherwise the buffer may hold anything.
        if (!answer && errText && errTextSize > 0) l.out(text(errText));
    });
}

}  // namespace zafdb

// A null logger ends the logging. The context must stay usable for as long as the logger is set,
// since it goes along with every line.
extern "C" ZAFRTL_API void zafStandInLogCalls(ZafStandInCallLogger logger, void* context) {
    zafdb::gLogger = logger;
    zafdb::gLoggerContext = context;
}
