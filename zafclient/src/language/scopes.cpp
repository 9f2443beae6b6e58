// Scopes and variables of a text being compiled, and where each variable lives once the
// whole text is read. A method's or a block's variable lives in its frame's slots unless a
// block nested in it (one that stays a block) uses it: then it lives in a context object, which
// the frame and the blocks made in it share, so that each sees the others' assignments, also
// after the frame has returned. A block that is inlined owns no variables: its own become its
// enclosing scope's.
#include <algorithm>

#include "compiler.h"

namespace zafdb {

namespace {

int realScope(const Build& build, int scope) {
    while (build.scopes[scope].inlined) scope = build.scopes[scope].parent;
    return scope;
}

// The real scopes from `from` up to `owner` that have a context, owner excluded: how many
// contexts up from a frame of `from` the owner's context is.
uint16_t contextDepth(const Build& build, const std::vector<bool>& hasContext, int from, int owner) {
    uint16_t depth = 0;
    for (int s = from; s != owner && s >= 0; s = realScope(build, build.scopes[s].parent))
        if (hasContext[static_cast<size_t>(s)]) ++depth;
    return depth;
}

// Gives each variable its place and each real scope its slot and context counts.
void placeVariables(Build& build, std::vector<bool>& hasContext) {
    for (const BuildRef& ref : build.refs) {
        BuildVar& var = build.vars[static_cast<size_t>(ref.var)];
        if (realScope(build, ref.scope) != realScope(build, var.scope)) var.captured = true;
    }
    std::vector<int32_t> locals(build.scopes.size(), 0), contexts(build.scopes.size(), 0);
    // A real scope's own arguments come first in its frame, as the caller pushed them.
    for (size_t s = 0; s < build.scopes.size(); ++s)
        if (!build.scopes[s].inlined) locals[s] = build.scopes[s].numArgs;
    for (BuildVar& var : build.vars)
        if (var.argument) var.slot = var.argIndex;
    for (BuildVar& var : build.vars) {
        const size_t owner = static_cast<size_t>(realScope(build, var.scope));
        const bool ownArgument = var.argument && static_cast<size_t>(var.scope) == owner;
        if (var.captured) {
            var.slot = 1 + contexts[owner]++;  // slot 0: the enclosing context
        } else if (!ownArgument) {
            var.slot = locals[owner]++;
        }
    }
    hasContext.assign(build.scopes.size(), false);
    for (size_t s = 0; s < build.scopes.size(); ++s) hasContext[s] = contexts[s] > 0;
    // The unit's scopes: numbers are the build's, inlined ones left empty.
    build.unit->scopes.assign(build.scopes.size(), Scope{});
    for (size_t s = 0; s < build.scopes.size(); ++s) {
        const BuildScope& b = build.scopes[s];
        Scope& scope = build.unit->scopes[s];
        scope.numArgs = b.numArgs;
        scope.numLocals = locals[s];
        scope.contextSize = contexts[s] > 0 ? contexts[s] + 1 : 0;
        scope.entry = static_cast<uint32_t>(b.makeAt + 1);
        scope.sourceStart = b.sourceStart;
        scope.sourceEnd = b.sourceEnd;
    }
    // A captured argument is copied from its frame slot into the context as the frame starts.
    for (const BuildVar& var : build.vars) {
        const size_t owner = static_cast<size_t>(realScope(build, var.scope));
        if (var.captured && var.argument && static_cast<size_t>(var.scope) == owner)
            build.unit->scopes[owner].capturedArgs.emplace_back(var.argIndex, var.slot);
    }
}

void resolveReferences(Build& build, const std::vector<bool>& hasContext) {
    for (const BuildRef& ref : build.refs) {
        const BuildVar& var = build.vars[static_cast<size_t>(ref.var)];
        Instruction& i = build.unit->code[ref.instruction];
        VarRef& place = ref.second ? i.var2 : i.var;
        const int owner = realScope(build, var.scope);
        if (var.captured) {
            place = {VarKind::Outer, contextDepth(build, hasContext, realScope(build, ref.scope), owner),
                     static_cast<uint32_t>(var.slot)};
        } else {
            place = {VarKind::Local, 0, static_cast<uint32_t>(var.slot)};
        }
    }
}

// A ^ answers from the text or method itself where it is read in it or in a block inlined
// there; from a block, it answers from the method that made the block.
void placeReturns(Build& build) {
    for (Instruction& i : build.unit->code) {
        if (i.op != Op::ReturnHome) continue;
        if (realScope(build, static_cast<int>(i.integer)) == 0) i.op = Op::Return;
    }
}

bool usesTarget(Op op) {
    switch (op) {
        case Op::MakeBlock:
        case Op::Jump:
        case Op::JumpIfTrue:
        case Op::JumpIfFalse:
        case Op::JumpIfNil:
        case Op::JumpIfNotNil:
        case Op::PopJump:
        case Op::ToDoInit:
        case Op::ToDoTest:
        case Op::ToDoStep:
            return true;
        default:
            return false;
    }
}

// Drops the Nops; every jump and entry moves to where its instruction went.
void compact(Unit& unit) {
    Code& code = unit.code;
    std::vector<uint32_t> moved(code.size() + 1);
    uint32_t kept = 0;
    for (size_t i = 0; i < code.size(); ++i) {
        moved[i] = kept;
        if (code[i].op != Op::Nop) ++kept;
    }
    moved[code.size()] = kept;
    for (Instruction& i : code) {
        if (!usesTarget(i.op)) continue;
        i.target = moved[i.target];
        i.alt = moved[i.alt];
    }
    for (Scope& scope : unit.scopes) scope.entry = moved[std::min<size_t>(scope.entry, code.size())];
    std::erase_if(code, [](const Instruction& i) { return i.op == Op::Nop; });
}

}  // namespace

bool isReservedName(const std::string& name) {
    static const char* const kNames[] = {"self", "super", "nil", "true", "false", "thisContext"};
    return std::any_of(std::begin(kNames), std::end(kNames), [&](const char* n) { return name == n; });
}

Special specialOf(const std::string& selector) {
    static const struct {
        const char* selector;
        Special special;
    } kSpecials[] = {{"+", Special::Plus},
                     {"-", Special::Minus},
                     {"*", Special::Times},
                     {"<", Special::Less},
                     {">", Special::Greater},
                     {"<=", Special::LessEqual},
                     {">=", Special::GreaterEqual},
                     {"=", Special::Equal},
                     {"~=", Special::NotEqual},
                     {"//", Special::Quotient},
                     {"\\\\", Special::Remainder},
                     {"==", Special::Identical},
                     {"at:", Special::At},
                     {"at:put:", Special::AtPut},
                     {"size", Special::Size},
                     {"add:", Special::Add},
                     {"value", Special::Value},
                     {"value:", Special::Value},
                     {"value:value:", Special::Value},
                     {"value:value:value:", Special::Value},
                     {"value:value:value:value:", Special::Value},
                     {"valueWithArguments:", Special::ValueWithArguments}};
    for (const auto& s : kSpecials)
        if (selector == s.selector) return s.special;
    return Special::None;
}

void openTopScope(Build& build, int32_t sourceSize) {
    build.scopes.assign(1, BuildScope{});
    build.scopes[0].makeAt = static_cast<size_t>(-1);  // its entry is instruction 0
    build.scopes[0].sourceStart = 1;
    build.scopes[0].sourceEnd = sourceSize;
}

int openBlockScope(Build& build, int outer, int32_t sourceStart) {
    BuildScope scope;
    scope.parent = outer;
    scope.sourceStart = sourceStart;
    build.scopes.push_back(scope);
    return static_cast<int>(build.scopes.size() - 1);
}

int declareVariable(Build& build, int scope, const std::string& name, bool argument) {
    BuildVar var;
    var.name = name;
    var.scope = scope;
    var.argument = argument;
    BuildScope& s = build.scopes[static_cast<size_t>(scope)];
    if (argument) var.argIndex = s.numArgs++;
    build.vars.push_back(var);
    s.vars.push_back(static_cast<int>(build.vars.size() - 1));
    return static_cast<int>(build.vars.size() - 1);
}

int findVariable(const Build& build, int scope, const std::string& name) {
    for (int s = scope; s >= 0; s = build.scopes[static_cast<size_t>(s)].parent) {
        const std::vector<int>& vars = build.scopes[static_cast<size_t>(s)].vars;
        for (auto v = vars.rbegin(); v != vars.rend(); ++v)
            if (build.vars[static_cast<size_t>(*v)].name == name) return *v;
    }
    return -1;
}

void referTo(Build& build, int scope, const std::string& name, int var, size_t instruction) {
    if (var >= 0) {
        build.refs.push_back({instruction, false, var, scope});
        return;
    }
    std::vector<std::string>& names = build.unit->sessionNames;
    auto found = std::find(names.begin(), names.end(), name);
    if (found == names.end()) found = names.insert(names.end(), name);
    build.unit->code[instruction].var = {VarKind::Session, 0, static_cast<uint32_t>(found - names.begin())};
}

void finishUnit(Build& build) {
    std::vector<bool> hasContext;
    placeVariables(build, hasContext);
    resolveReferences(build, hasContext);
    placeReturns(build);
    compact(*build.unit);
    build.unit->sessionSlots.assign(build.unit->sessionNames.size(), nullptr);
}

}  // namespace zafdb
