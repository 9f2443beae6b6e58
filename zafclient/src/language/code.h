// The execution engine's code: source text compiles once to a flat list of stack-machine
// instructions, so that a process can stop at any send and go on from the very next one. A
// block's body lies inside the list of the text that holds it; a block sent one of the
// messages of control flow (ifTrue:, whileTrue:, to:do:, ...) as a literal is no block at all
// but jumps around its body.
#ifndef ZAFCLIENT_LANGUAGE_CODE_H
#define ZAFCLIENT_LANGUAGE_CODE_H

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "errors.h"
#include "zafrtl.h"

namespace zafdb {

enum class Op : uint8_t {
    Nop,          // left where an inlined block's header was; removed before the code runs
    PushInteger,  // integer: a 64-bit literal
    PushFloat,    // number
    PushString,   // text: a new string each time it runs
    PushSymbol,   // text
    PushChar,     // integer: the code point
    PushOop,      // oop: nil, true, false, a class
    PushSelf,     // the receiver of the method (nil in a text executed)
    PushVar,      // var: a local, a variable of an enclosing scope, or a session variable
    StoreVar,     // var: assigns the top of the stack, which stays
    PopIntoVar,   // var: assigns the top of the stack and pops it
    Pop,
    Send,        // text: the selector; count: its arguments; integer: its Special
    MakeArray,   // count: the elements on the stack become one array
    MakeBlock,   // integer: the block's scope; target: the instruction after its body
    Return,      // answers the top of the stack from the frame (a block's end, a method's ^)
    ReturnHome,  // ^ in a block: answers the top from the method that made the block
    Jump,        // target
    JumpIfTrue,  // pops a boolean, jumps when true; anything else fails, going on at alt
    JumpIfFalse,
    JumpIfNil,     // jumps when the top is nil, which stays; else goes on, the top staying
    JumpIfNotNil,  // jumps when the top is not nil, which stays; else pops it and goes on
    PopJump,       // pops and jumps: the end of a loop's body
    ToDoInit,      // pops the limit into var2's local, leaves the start in var's local (an integer
                   // or a float, else fails going on at alt); the receiver stays as the answer
    ToDoTest,      // jumps to target when the counter (var) is past the limit (var2); integer: step
    ToDoStep,      // pops, adds the step (integer) to the counter (var), jumps to target
    CopyVar,       // copies the local var2 into var
    SuperSend,     // as Send, the method looked up from the superclass of the unit's class
};

// Where a variable lives: in the frame's own slots, in a context of an enclosing scope (depth
// contexts up), among the session's variables by name (index into the unit's names; in a
// method, a global or a class of that name), or in the receiver's named slot index.
enum class VarKind : uint8_t { Local, Outer, Session, Instance };

struct VarRef {
    VarKind kind = VarKind::Local;
    uint16_t depth = 0;
    uint32_t index = 0;
};

// Selectors the interpreter answers itself for the common receivers, without a lookup.
enum class Special : uint8_t {
    None,
    Plus,
    Minus,
    Times,
    Less,
    Greater,
    LessEqual,
    GreaterEqual,
    Equal,
    NotEqual,
    Quotient,   // //
    Remainder,  // the remainder of //
    Identical,
    At,
    AtPut,
    Size,
    Add,
    Value,  // value, value:, value:value:, ... (count arguments)
    ValueWithArguments,
};

struct Method;

struct Instruction {
    Op op = Op::Nop;
    Special special = Special::None;
    VarRef var;
    VarRef var2;
    int32_t count = 0;
    uint32_t target = 0;
    uint32_t alt = 0;
    int64_t integer = 0;
    double number = 0.0;
    OopType oop = 0;
    std::string text;
    // The last receiver's class of a send and the method the language's own source gave it
    // (null: the built-in methods answer): the class's methods never change.
    mutable OopType cachedClass = 0;
    mutable const Method* cachedMethod = nullptr;
    mutable uint64_t cachedEpoch = 0;  // methodsEpoch() when it was cached
};

using Code = std::vector<Instruction>;

// A method, a block or the text itself: what its frames hold and where its code starts.
struct Scope {
    int32_t numArgs = 0;
    int32_t numLocals = 0;    // arguments first, then temporaries, then hidden loop counters
    int32_t contextSize = 0;  // captured variables, kept in a context object; 0: none
    std::vector<std::pair<int32_t, int32_t>> capturedArgs;  // argument -> its context slot
    uint32_t entry = 0;
    int32_t sourceStart = 0, sourceEnd = 0;  // a block's text, brackets included
};

// One compiled text: its code, its scopes (0 the text or method itself) and the names of the
// session variables it reads or assigns.
struct Unit : std::enable_shared_from_this<Unit> {
    Code code;
    std::vector<Scope> scopes;
    std::vector<std::string> sessionNames;
    std::string source;
    // The class (or class side) a method of the user's own was compiled for, which super
    // looks past; 0 for a text and the language's own methods. A method sees no session
    // variables: its names are globals and classes.
    OopType methodClass = 0;
    // Where each session variable lives once it exists (a unit runs in the session that
    // compiled it; a map's entries stay where they are).
    mutable std::vector<OopType*> sessionSlots;
};

struct Method {
    std::shared_ptr<const Unit> unit;
    int32_t numArgs = 0;
};

struct CompileError {
    int32_t position;  // 1-based byte position in the source
    std::string message;
    ErrorCode code = ErrorCode::kParseError;
};

// Compiles statements separated by '.', after optional temporaries `| a b |`; the value of the
// last one is the answer (nil for an empty text). False with *error filled when the text does
// not parse.
bool compileSource(const std::string& source, Unit* unit, CompileError* error);

// Compiles a method: its pattern (`size`, `+ other`, `at: i put: v`), temporaries and
// statements; the answer is self unless a ^ says otherwise. Names that no variable declares
// are the classes of classOf (the language's own methods see no session variables).
bool compileMethod(const std::string& source, Unit* unit, std::string* selector, CompileError* error,
                   OopType (*classOf)(const char*));

// Compiles a method of the user's own for cls, whose instance variables are instVars (the
// receiver's named slots, in order); the names no variable declares are globals and classes,
// looked up as the method runs.
bool compileUserMethod(const std::string& source, OopType cls, const std::vector<std::string>& instVars, Unit* unit,
                       std::string* selector, CompileError* error);

// The number of arguments a selector takes: 0 unary, 1 binary, one per colon for keywords.
int32_t selectorArity(const std::string& selector);

}  // namespace zafdb

#endif  // ZAFCLIENT_LANGUAGE_CODE_H
