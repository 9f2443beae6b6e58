// The execution engine's code: source text compiles to a flat list of stack-machine
// instructions, so that a process can stop at any send and go on from the very next one.
#ifndef ZAFCLIENT_LANGUAGE_CODE_H
#define ZAFCLIENT_LANGUAGE_CODE_H

#include <cstdint>
#include <string>
#include <vector>

#include "errors.h"
#include "zafrtl.h"

namespace zafdb {

enum class Op : uint8_t {
    PushInteger,   // integer: a 64-bit literal
    PushFloat,     // number
    PushString,    // text: a new string each time it runs
    PushSymbol,    // text
    PushChar,      // integer: the code point
    PushOop,       // oop: nil, true, false
    PushVariable,  // text: a session variable or a class name
    Store,         // text: assigns the top of the stack, which stays
    Pop,
    Send,       // text: the selector; count: its arguments
    MakeArray,  // count: the elements on the stack become one array
};

struct Instruction {
    Op op;
    int64_t integer = 0;
    double number = 0.0;
    std::string text;
    OopType oop = 0;
    int32_t count = 0;

    static Instruction of(Op op) { return {op, 0, 0.0, {}, 0, 0}; }
    static Instruction ofInteger(Op op, int64_t value) { return {op, value, 0.0, {}, 0, 0}; }
    static Instruction ofNumber(double value) { return {Op::PushFloat, 0, value, {}, 0, 0}; }
    static Instruction ofText(Op op, std::string text) { return {op, 0, 0.0, std::move(text), 0, 0}; }
    static Instruction ofOop(OopType oop) { return {Op::PushOop, 0, 0.0, {}, oop, 0}; }
    static Instruction ofSend(std::string selector, int32_t count) {
        return {Op::Send, 0, 0.0, std::move(selector), 0, count};
    }
    static Instruction ofArray(int32_t count) { return {Op::MakeArray, 0, 0.0, {}, 0, count}; }
};

using Code = std::vector<Instruction>;

struct CompileError {
    int32_t position;  // 1-based byte position in the source
    std::string message;
    ErrorCode code = ErrorCode::kParseError;
};

// Compiles statements separated by '.'; the value of the last one is left on the stack
// (nil for an empty text). False with *error filled when the text does not parse.
bool compileSource(const std::string& source, Code* code, CompileError* error);

// The number of arguments a selector takes: 0 unary, 1 binary, one per colon for keywords.
int32_t selectorArity(const std::string& selector);

}  // namespace zafdb

#endif  // ZAFCLIENT_LANGUAGE_CODE_H
