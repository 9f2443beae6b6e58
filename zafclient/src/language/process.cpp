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

// The stack stays as it was until the send is done: one that waits for the file's lock (a
// StoreWait) is sent again as it was.
bool send(Process& p, const Instruction& instruction, SendFailure* failure) {
    const size_t count = static_cast<size_t>(instruction.count);
    std::vector<OopType> args(p.stack.end() - static_cast<std::ptrdiff_t>(count), p.stack.end());
    const OopType receiver = p.stack[p.stack.size() - count - 1];
    OopType answer = kNil;
    const bool sent = sendMessage(receiver, instruction.text, args, &answer, failure);
    p.stack.resize(p.stack.size() - count - 1);
    if (!sent) return false;
    p.stack.push_back(answer);
    return true;
}

void makeArray(Process& p, int32_t count) {
    std::vector<OopType> elements(p.stack.end() - count, p.stack.end());
    const OopType array = newArray(elements);
    p.stack.resize(p.stack.size() - static_cast<size_t>(count));
    p.stack.push_back(array);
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

Run runProcess(Process& p, Variables& variables, OopType* result, SendFailure* failure) {
    const Code& code = *p.code;
    while (p.pc < code.size()) {
        // The place moves on first: a failed instruction is then already behind the process.
        const Instruction& instruction = code[p.pc++];
        try {
            if (!execute(p, variables, instruction, failure)) return Run::Failed;
        } catch (const StoreWait& wait) {
            --p.pc;
            *failure = {wait.failure.code, wait.failure.detail, {}};
            return Run::Waiting;
        }
    }
    *result = p.stack.empty() ? kNil : p.stack.back();
    return Run::Ended;
}

void stepPastWait(Process& p) {
    const Instruction& instruction = (*p.code)[p.pc++];
    size_t operands = 0;
    if (instruction.op == Op::Send) operands = static_cast<size_t>(instruction.count) + 1;
    if (instruction.op == Op::MakeArray) operands = static_cast<size_t>(instruction.count);
    p.stack.resize(p.stack.size() - operands);
}

void processReferences(const Process& p, std::vector<OopType>* out) {
    out->push_back(p.oop);
    out->insert(out->end(), p.stack.begin(), p.stack.end());
    out->insert(out->end(), p.errorArgs.begin(), p.errorArgs.end());
    // Values bound to names live in the code itself.
    if (p.code) {
        for (const Instruction& instruction : *p.code) {
            if (instruction.op == Op::PushOop) out->push_back(instruction.oop);
        }
    }
}

}  // namespace zafdb
