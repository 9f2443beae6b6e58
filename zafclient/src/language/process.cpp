#include "process.h"

#include "objects/values.h"

namespace zafdb {

namespace {

bool pushVariable(Process& p, const Variables& variables, const std::string& name, SendFailure* failure) {
    // System and Globals first, whatever a file written through the natives holds; then a name
    // is a session variable, else a global, else a class.
    OopType value = kNil;
    if (keptName(name, &value)) {
        p.stack.push_back(value);
        return true;
    }
    auto found = variables.find(name);
    if (found != variables.end()) {
        p.stack.push_back(found->second);
        return true;
    }
    if (globalNamed(name, &value)) {
        p.stack.push_back(value);
        return true;
    }
    if (OopType cls = classNamed(name.c_str())) {
        p.stack.push_back(cls);
        return true;
    }
    *failure = {ErrorCode::kUndefinedVariable, name, {}};
    return false;
}

bool send(Process& p, const Instruction& instruction, SendFailure* failure) {
    size_t count = static_cast<size_t>(instruction.count);
    std::vector<OopType> args(p.stack.end() - static_cast<std::ptrdiff_t>(count), p.stack.end());
    p.stack.resize(p.stack.size() - count);
    OopType receiver = p.stack.back();
    p.stack.pop_back();
    OopType answer = kNil;
    if (!sendMessage(receiver, instruction.text, args, &answer, failure)) return false;
    p.stack.push_back(answer);
    return true;
}

void makeArray(Process& p, int32_t count) {
    std::vector<OopType> elements(p.stack.end() - count, p.stack.end());
    p.stack.resize(p.stack.size() - static_cast<size_t>(count));
    p.stack.push_back(newArray(elements));
}

// The value a push of a literal leaves on the stack.
OopType literalOf(const Instruction& instruction) {
    if (instruction.op == Op::PushInteger) return integerOop(instruction.integer);
    if (instruction.op == Op::PushFloat) return newFloat(instruction.number);
    if (instruction.op == Op::PushString) return newString(instruction.text);
    if (instruction.op == Op::PushSymbol) return newSymbol(instruction.text);
    if (instruction.op == Op::PushChar) return charOop(static_cast<uint32_t>(instruction.integer));
    return instruction.oop;
}

bool execute(Process& p, Variables& variables, const Instruction& instruction, SendFailure* failure) {
    switch (instruction.op) {
        case Op::PushInteger:
        case Op::PushFloat:
        case Op::PushString:
        case Op::PushSymbol:
        case Op::PushChar:
        case Op::PushOop:
            p.stack.push_back(literalOf(instruction));
            break;
        case Op::PushVariable:
            return pushVariable(p, variables, instruction.text, failure);
        case Op::Store:
            variables[instruction.text] = p.stack.back();
            break;
        case Op::Pop:
            p.stack.pop_back();
            break;
        case Op::Send:
            return send(p, instruction, failure);
        case Op::MakeArray:
            makeArray(p, instruction.count);
            break;
    }
    return true;
}

}  // namespace

bool runProcess(Process& p, Variables& variables, OopType* result, SendFailure* failure) {
    const Code& code = *p.code;
    while (p.pc < code.size()) {
        // The place moves on first: a failed instruction is then already behind the process.
        const Instruction& instruction = code[p.pc++];
        if (!execute(p, variables, instruction, failure)) return false;
    }
    *result = p.stack.empty() ? kNil : p.stack.back();
    return true;
}

void processReferences(const Process& p, std::vector<OopType>* out) {
    out->push_back(p.oop);
    out->insert(out->end(), p.stack.begin(), p.stack.end());
    out->insert(out->end(), p.errorArgs.begin(), p.errorArgs.end());
}

}  // namespace zafdb
