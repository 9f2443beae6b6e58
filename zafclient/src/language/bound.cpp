// Executions with values bound to names: a string sent #executeNamed:value: (the pair once
// per name, at most ten) executes its own text, where each of those names reads the value
// given with it. The names belong to that execution alone: they hide the session's variables,
// globals and classes of the same names, and leave them as they were. The values are never
// text: a string holding quotes or code is read as that string.
#include <cctype>
#include <set>

#include "objects/values.h"
#include "process.h"

namespace zafdb {

namespace {

constexpr const char kPair[] = "executeNamed:value:";
constexpr size_t kPairLength = sizeof(kPair) - 1;
constexpr const char* kReserved[] = {"nil", "true", "false"};

bool isName(const std::string& name) {
    if (name.empty() || !(std::isalpha(static_cast<unsigned char>(name[0])) || name[0] == '_')) return false;
    for (char c : name) {
        if (!(std::isalnum(static_cast<unsigned char>(c)) || c == '_')) return false;
    }
    for (const char* reserved : kReserved) {
        if (name == reserved) return false;
    }
    return true;
}

SendFailure badName(OopType name, const std::string& why) {
    return {ErrorCode::kBadArgument, "#executeNamed:value: " + printString(name) + " " + why, {name}};
}

// The names and values of args, in pairs; false with *failure when a name is no name, or twice.
bool takeBindings(const OopType* args, int32_t count, std::map<std::string, OopType>* bound, SendFailure* failure) {
    for (int32_t i = 0; i + 1 < count; i += 2) {
        std::string name;
        if (classOf(args[i]) == kDoubleByteStringClass || !stringBytes(args[i], &name)) {
            *failure = badName(args[i], "is not a string or a symbol");
            return false;
        }
        if (!isName(name)) {
            *failure = badName(args[i], "is no name a variable may have");
            return false;
        }
        if (!bound->emplace(name, args[i + 1]).second) {
            *failure = badName(args[i], "is bound twice");
            return false;
        }
    }
    return true;
}

}  // namespace

bool isBoundExecution(const std::string& selector) {
    if (selector.empty() || selector.size() % kPairLength != 0) return false;
    for (size_t at = 0; at < selector.size(); at += kPairLength) {
        if (selector.compare(at, kPairLength, kPair) != 0) return false;
    }
    return true;
}

bool compileBound(OopType source, const OopType* args, int32_t count, Code* code, SendFailure* failure) {
    std::string text;
    if (classOf(source) == kDoubleByteStringClass || !stringBytes(source, &text)) {
        *failure = {ErrorCode::kWrongClass, "the source " + printString(source) + " is not a string", {source}};
        return false;
    }
    std::map<std::string, OopType> bound;
    if (!takeBindings(args, count, &bound, failure)) return false;
    CompileError error{};
    if (!compileSource(text, code, &error)) {
        *failure = {error.code, "position " + std::to_string(error.position) + ": " + error.message, {}};
        return false;
    }
    // Each read of a bound name becomes its value; an assignment to one is refused.
    for (Instruction& instruction : *code) {
        if (instruction.op != Op::PushVariable && instruction.op != Op::Store) continue;
        auto found = bound.find(instruction.text);
        if (found == bound.end()) continue;
        if (instruction.op == Op::Store) {
            *failure = {
                ErrorCode::kParseError, instruction.text + " is bound for this execution and cannot be assigned", {}};
            return false;
        }
        instruction = Instruction::ofOop(found->second);
    }
    return true;
}

}  // namespace zafdb
