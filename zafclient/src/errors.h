// The stand-in's error catalogue: every error it raises has one of these numbers and texts.
// Category is always kErrorCategory (3613); context is nil unless an error says otherwise.
#ifndef ZAFCLIENT_ERRORS_H
#define ZAFCLIENT_ERRORS_H

namespace zafdb {

enum class ErrorCode : int {
    kNotInitialized = 4001,
    kLoadFailed = 4002,
    kLoginFailed = 4010,
    kNoSuchSession = 4011,
    kNotLoggedIn = 4012,
    kNoServer = 4013,
    kNoSuchObject = 4020,
    kWrongClass = 4021,
    kNotAClass = 4022,
    kIndexOutOfRange = 4023,
    kWrongFormat = 4024,
    kBadArgument = 4025,
    kReadOnly = 4026,
    kParseError = 4030,
    kNotUnderstood = 4031,
    kDivisionByZero = 4032,
    kSignalled = 4033,
    kWrongArgumentCount = 4034,
    kUndefinedVariable = 4035,
    kNotAProcess = 4036,
    kIntegerOverflow = 4037,
    kNestingTooDeep = 4038,
    kDeadMethodReturn = 4039,
    kCommitConflict = 4040,
    kRecursionTooDeep = 4041,
    kKeyNotFound = 4042,
    kStepLimit = 4043,
    kHandlerAction = 4097,  // never raised: a send of the handlers' protocol (return:, retry, ...) for the interpreter
    kInternalError = 4098,
    kNotAvailable = 4099,

    // The database file (storage/).
    kFileCannotOpen = 4060,
    kFileNotADatabase = 4061,
    kFileNewerFormat = 4062,
    kFileBusy = 4063,
    kFileConflict = 4064,
    kFileCannotWrite = 4065,
    kFileCannotRead = 4066,
    kFileGone = 4067,
    kFileOutOfReferences = 4068,
    kFilesUnavailable = 4069,
    kFileDamaged = 4070,
};

struct ErrorEntry {
    ErrorCode code;
    const char* text;  // the fixed text; the raise adds a detail after ": "
};

// Every code with its text.
inline constexpr ErrorEntry kErrorCatalogue[] = {
    {ErrorCode::kNotInitialized, "client library not initialized"},
    {ErrorCode::kLoadFailed, "client library load failed"},
    {ErrorCode::kLoginFailed, "login failed: unknown user or wrong password"},
    {ErrorCode::kNoSuchSession, "no such session"},
    {ErrorCode::kNotLoggedIn, "no session is current"},
    {ErrorCode::kNoServer, "no server named before login"},
    {ErrorCode::kNoSuchObject, "reference names no object"},
    {ErrorCode::kWrongClass, "argument of the wrong kind"},
    {ErrorCode::kNotAClass, "not a class"},
    {ErrorCode::kIndexOutOfRange, "index out of range"},
    {ErrorCode::kWrongFormat, "operation does not fit the object's format"},
    {ErrorCode::kBadArgument, "bad argument"},
    {ErrorCode::kReadOnly, "object cannot be changed"},
    {ErrorCode::kParseError, "parse error"},
    {ErrorCode::kNotUnderstood, "message not understood"},
    {ErrorCode::kDivisionByZero, "division by zero"},
    {ErrorCode::kSignalled, "error"},  // raised by error:
    {ErrorCode::kWrongArgumentCount, "wrong number of arguments"},
    {ErrorCode::kUndefinedVariable, "undefined variable"},
    {ErrorCode::kNotAProcess, "not a suspended process"},
    {ErrorCode::kIntegerOverflow, "integer overflow"},
    {ErrorCode::kNestingTooDeep, "source nested too deeply"},
    {ErrorCode::kDeadMethodReturn, "cannot return: the block's method has returned"},
    {ErrorCode::kCommitConflict, "commit conflict"},  // the arguments are the conflicting objects
    {ErrorCode::kRecursionTooDeep, "recursion too deep"},
    {ErrorCode::kKeyNotFound, "key not found"},
    {ErrorCode::kStepLimit, "execution step limit reached"},
    {ErrorCode::kInternalError, "internal error"},  // a fault inside an operation, caught at the table
    {ErrorCode::kNotAvailable, "operation not available"},

    {ErrorCode::kFileCannotOpen, "database file cannot be opened"},
    {ErrorCode::kFileNotADatabase, "not a database file of this library"},
    {ErrorCode::kFileNewerFormat, "database file of a newer format"},
    {ErrorCode::kFileBusy, "database file is busy"},
    {ErrorCode::kFileConflict, "commit conflicts with another commit"},  // the objects in the answer
    {ErrorCode::kFileCannotWrite, "database file cannot be written"},
    {ErrorCode::kFileCannotRead, "database file cannot be read"},
    {ErrorCode::kFileGone, "database file was removed or replaced while open"},
    {ErrorCode::kFileOutOfReferences, "no references left in the database file"},
    {ErrorCode::kFilesUnavailable, "database files are not available in this build"},
    {ErrorCode::kFileDamaged, "database file is damaged"},  // the object and the cause in the detail
};

// The language's class for each error a handler may take (Error itself is kSignalled's): all of
// them subclasses of Error, made at start after the other classes, in this order.
struct ErrorClass {
    ErrorCode code;
    const char* name;
};

inline constexpr ErrorClass kErrorClasses[] = {
    {ErrorCode::kNotUnderstood, "MessageNotUnderstood"},
    {ErrorCode::kDivisionByZero, "ZeroDivide"},
    {ErrorCode::kWrongArgumentCount, "WrongArgumentCount"},
    {ErrorCode::kUndefinedVariable, "UndefinedVariable"},
    {ErrorCode::kWrongClass, "WrongClass"},
    {ErrorCode::kIndexOutOfRange, "IndexOutOfRange"},
    {ErrorCode::kIntegerOverflow, "IntegerOverflow"},
    {ErrorCode::kBadArgument, "BadArgument"},
    {ErrorCode::kReadOnly, "ReadOnlyObject"},
    {ErrorCode::kDeadMethodReturn, "BlockCannotReturn"},
    {ErrorCode::kKeyNotFound, "KeyNotFound"},
};

// The fixed text of an error code, from the catalogue.
const char* errorText(ErrorCode code);

// Whether an execution that failed with this error may be resumed. A conflict and the database
// file's errors end the transaction's attempt: only an abort goes on from them.
constexpr bool isContinuable(ErrorCode code) {
    return code != ErrorCode::kCommitConflict &&
           (static_cast<int>(code) < static_cast<int>(ErrorCode::kFileCannotOpen) ||
            static_cast<int>(code) > static_cast<int>(ErrorCode::kFileDamaged));
}

}  // namespace zafdb

#endif  // ZAFCLIENT_ERRORS_H
