// Control flow as messages, compiled as jumps: a send of ifTrue:, and:, whileTrue:, to:do:,
// timesRepeat:, ifNil: ... whose blocks are written as literals makes no block at all. The
// header and trailer that every block literal leaves around its body (emitBlockHeader) are
// rewritten into the jumps; what stays unused becomes Nop, removed when the unit is finished.
// A send whose blocks are no literals stays a send, and the language's own methods of the
// same name (prelude.cpp) answer it with the same result.
#include <cstring>

#include "compiler.h"
#include "objects/references.h"

namespace zafdb {

namespace {

// Header: MakeBlock, then kHeaderSlots free slots, then one per argument.
constexpr size_t kHeaderSlots = 3;

struct Inliner {
    Build& build;
    const std::string& selector;
    Code& code;

    Instruction& at(size_t index) { return code[index]; }

    // The block scope of a literal block taking `args` arguments (-1: none or one) that spans
    // [from, to) exactly; -1 when the code there is anything else.
    int blockIn(size_t from, size_t to, int args) const {
        if (from >= code.size() || code[from].op != Op::MakeBlock) return -1;
        const int scope = static_cast<int>(code[from].integer);
        const BuildScope& s = build.scopes[scope];
        if (s.trailerAt + 2 != to) return -1;
        if (args >= 0 ? s.numArgs != args : s.numArgs > 1) return -1;
        return scope;
    }

    void set(size_t index, Op op, size_t target = 0, size_t alt = 0) {
        Instruction& i = code[index];
        i.op = op;
        i.target = static_cast<uint32_t>(target);
        i.alt = static_cast<uint32_t>(alt);
        i.text = selector;
    }

    void emit(Op op, OopType oop = 0) {
        Instruction i;
        i.op = op;
        i.oop = oop;
        code.push_back(std::move(i));
    }

    size_t makeAt(int b) const { return build.scopes[b].makeAt; }
    size_t endAt(int b) const { return build.scopes[b].trailerAt; }
    size_t argSlot(int b) const { return makeAt(b) + 1 + kHeaderSlots; }

    void inlined(int b) { build.scopes[b].inlined = true; }

    bool within(int scope, int ancestor) const {
        for (; scope >= 0; scope = build.scopes[static_cast<size_t>(scope)].parent)
            if (scope == ancestor) return true;
        return false;
    }

    // Whether a block made inside the loop's block b uses a variable of b (or of a block
    // inlined in it): each time round must then have variables of its own, as a block called
    // anew has, so the loop stays a send.
    bool sharedByBlocks(int b) const {
        for (const BuildRef& ref : build.refs) {
            const int owner = build.vars[static_cast<size_t>(ref.var)].scope;
            if (!within(owner, b)) continue;
            for (int s = ref.scope; s != owner; s = build.scopes[static_cast<size_t>(s)].parent)
                if (!build.scopes[static_cast<size_t>(s)].inlined) return true;
        }
        return false;
    }

    // A block variable's (or a hidden one's) use by the instruction at index.
    void refer(int b, int var, size_t index, bool second) { build.refs.push_back({index, second, var, b}); }

    // The argument of an inlined block that takes one: popped into its variable, or dropped.
    void takeArgument(int b) {
        const BuildScope& s = build.scopes[b];
        if (s.numArgs == 1) {
            set(argSlot(b), Op::PopIntoVar);
            refer(b, s.vars[0], argSlot(b), false);
        } else {
            set(makeAt(b) + 1, Op::Pop);
        }
    }

    // cond ifTrue: [...] and the like: one block, a jump past it, and the answer when skipped.
    bool oneBranch(int b, Op jump, OopType skipped) {
        const size_t s = code.size();
        inlined(b);
        set(makeAt(b), jump, s, s + 1);
        set(endAt(b), Op::Jump, s + 1);
        emit(Op::PushOop, skipped);
        return true;
    }

    bool twoBranches(int first, int second, Op jump) {
        const size_t end = code.size();
        inlined(first);
        inlined(second);
        set(makeAt(first), jump, makeAt(second) + 1, end);
        set(endAt(first), Op::Jump, end);
        set(makeAt(second), Op::Nop);
        set(endAt(second), Op::Nop);
        return true;
    }

    // [cond] whileTrue: [body] and whileFalse: leave by `leave`; [cond] whileTrue and
    // whileFalse go round by `leave` (JumpIfTrue, JumpIfFalse). They answer nil.
    bool loop(int condition, int body, Op leave) {
        const size_t s = code.size();
        inlined(condition);
        set(makeAt(condition), Op::Nop);
        const size_t round = makeAt(condition) + 1;
        set(endAt(condition), leave, body >= 0 ? s : round, s + 1);
        code[endAt(condition)].count = 1;  // a loop's condition: not a send to the value
        if (body >= 0) {
            inlined(body);
            set(makeAt(body), Op::Nop);
            set(endAt(body), Op::PopJump, round);
        }
        emit(Op::PushOop, kNil);
        return true;
    }

    // start to: stop [by: step] do: [:i | body]: a counter and a limit of the enclosing scope,
    // copied into i each time round. Answers the receiver.
    bool toDo(int b, int64_t step) {
        const size_t end = code.size();
        inlined(b);
        const int counter = declareVariable(build, b, std::string(), false);
        const int limit = declareVariable(build, b, std::string(), false);
        const size_t m = makeAt(b);
        set(m, Op::ToDoInit, 0, end);
        refer(b, counter, m, false);
        refer(b, limit, m, true);
        set(m + 1, Op::ToDoTest, end, end);
        at(m + 1).integer = step;
        refer(b, counter, m + 1, false);
        refer(b, limit, m + 1, true);
        set(m + 2, Op::CopyVar);
        refer(b, build.scopes[b].vars[0], m + 2, false);
        refer(b, counter, m + 2, true);
        set(endAt(b), Op::ToDoStep, m + 1, end);
        at(endAt(b)).integer = step;
        refer(b, counter, endAt(b), false);
        return true;
    }

    // n timesRepeat: [body]: the limit is the receiver, which stays as the answer.
    bool timesRepeat(int b) {
        const size_t end = code.size();
        inlined(b);
        const int counter = declareVariable(build, b, std::string(), false);
        const int limit = declareVariable(build, b, std::string(), false);
        const size_t m = makeAt(b);
        set(m, Op::StoreVar);
        refer(b, limit, m, false);
        set(m + 1, Op::PushInteger);
        at(m + 1).integer = 1;
        set(m + 2, Op::PopIntoVar);
        refer(b, counter, m + 2, false);
        set(m + 3, Op::ToDoTest, end, end);
        at(m + 3).integer = 1;
        refer(b, counter, m + 3, false);
        refer(b, limit, m + 3, true);
        set(endAt(b), Op::ToDoStep, m + 3, end);
        at(endAt(b)).integer = 1;
        refer(b, counter, endAt(b), false);
        return true;
    }

    bool ifNil(int b) {
        inlined(b);
        set(makeAt(b), Op::JumpIfNotNil, code.size());
        set(endAt(b), Op::Nop);
        return true;
    }

    bool ifNotNil(int b) {
        inlined(b);
        set(makeAt(b), Op::JumpIfNil, code.size());
        takeArgument(b);
        set(endAt(b), Op::Nop);
        return true;
    }

    bool ifNilIfNotNil(int nilBlock, int notNilBlock) {
        const size_t end = code.size();
        inlined(nilBlock);
        inlined(notNilBlock);
        set(makeAt(nilBlock), Op::JumpIfNotNil, makeAt(notNilBlock) + 1);
        set(endAt(nilBlock), Op::Jump, end);
        set(makeAt(notNilBlock), Op::Nop);
        takeArgument(notNilBlock);
        set(endAt(notNilBlock), Op::Nop);
        return true;
    }

    bool ifNotNilIfNil(int notNilBlock, int nilBlock) {
        const size_t end = code.size();
        inlined(nilBlock);
        inlined(notNilBlock);
        set(makeAt(notNilBlock), Op::JumpIfNil, makeAt(nilBlock));
        takeArgument(notNilBlock);
        set(endAt(notNilBlock), Op::Jump, end);
        set(makeAt(nilBlock), Op::Pop);
        set(endAt(nilBlock), Op::Nop);
        return true;
    }
};

bool is(const std::string& selector, const char* name) {
    return selector == name;
}

}  // namespace

bool inlineControl(Build& build, const std::string& selector, size_t receiverAt, const std::vector<size_t>& argsAt) {
    Code& code = build.unit->code;
    Inliner in{build, selector, code};
    const size_t end = code.size();
    const size_t argEnd = argsAt.size() > 1 ? argsAt[1] : end;
    if (argsAt.empty()) {
        const int cond = in.blockIn(receiverAt, end, 0);
        if (cond < 0 || in.sharedByBlocks(cond)) return false;
        if (is(selector, "whileTrue")) return in.loop(cond, -1, Op::JumpIfTrue);
        if (is(selector, "whileFalse")) return in.loop(cond, -1, Op::JumpIfFalse);
        return false;
    }
    if (argsAt.size() == 1) {
        if (is(selector, "ifNotNil:")) {
            const int b = in.blockIn(argsAt[0], end, -1);
            return b >= 0 && in.ifNotNil(b);
        }
        const int b = in.blockIn(argsAt[0], end, 0);
        if (b < 0) return false;
        if (is(selector, "ifTrue:")) return in.oneBranch(b, Op::JumpIfFalse, kNil);
        if (is(selector, "ifFalse:")) return in.oneBranch(b, Op::JumpIfTrue, kNil);
        if (is(selector, "and:")) return in.oneBranch(b, Op::JumpIfFalse, kFalse);
        if (is(selector, "or:")) return in.oneBranch(b, Op::JumpIfTrue, kTrue);
        if (is(selector, "ifNil:")) return in.ifNil(b);
        if (is(selector, "timesRepeat:")) return !in.sharedByBlocks(b) && in.timesRepeat(b);
        if (is(selector, "whileTrue:") || is(selector, "whileFalse:")) {
            const int cond = in.blockIn(receiverAt, argsAt[0], 0);
            if (cond < 0 || in.sharedByBlocks(cond) || in.sharedByBlocks(b)) return false;
            return in.loop(cond, b, is(selector, "whileTrue:") ? Op::JumpIfFalse : Op::JumpIfTrue);
        }
        return false;
    }
    if (argsAt.size() == 2) {
        if (is(selector, "to:do:")) {
            const int b = in.blockIn(argsAt[1], end, 1);
            return b >= 0 && !in.sharedByBlocks(b) && in.toDo(b, 1);
        }
        if (is(selector, "ifTrue:ifFalse:") || is(selector, "ifFalse:ifTrue:")) {
            const int first = in.blockIn(argsAt[0], argEnd, 0), second = in.blockIn(argsAt[1], end, 0);
            if (first < 0 || second < 0) return false;
            return in.twoBranches(first, second, is(selector, "ifTrue:ifFalse:") ? Op::JumpIfFalse : Op::JumpIfTrue);
        }
        if (is(selector, "ifNil:ifNotNil:")) {
            const int first = in.blockIn(argsAt[0], argEnd, 0), second = in.blockIn(argsAt[1], end, -1);
            return first >= 0 && second >= 0 && in.ifNilIfNotNil(first, second);
        }
        if (is(selector, "ifNotNil:ifNil:")) {
            const int first = in.blockIn(argsAt[0], argEnd, -1), second = in.blockIn(argsAt[1], end, 0);
            return first >= 0 && second >= 0 && in.ifNotNilIfNil(first, second);
        }
        return false;
    }
    // start to: stop by: step do: [:i | ...], the step a literal integer other than 0.
    if (argsAt.size() == 3 && is(selector, "to:by:do:")) {
        const int b = in.blockIn(argsAt[2], end, 1);
        const Instruction& step = code[argsAt[1]];
        if (b < 0 || argsAt[1] + 1 != argsAt[2] || step.op != Op::PushInteger || step.integer == 0 ||
            in.sharedByBlocks(b))
            return false;
        const int64_t by = step.integer;
        code[argsAt[1]].op = Op::Nop;
        return in.toDo(b, by);
    }
    return false;
}

void emitBlockHeader(Build& build, int scope, int32_t args) {
    Code& code = build.unit->code;
    BuildScope& s = build.scopes[scope];
    s.makeAt = code.size();
    Instruction make;
    make.op = Op::MakeBlock;
    make.integer = scope;
    code.push_back(std::move(make));
    for (size_t i = 0; i < kHeaderSlots + static_cast<size_t>(args); ++i) code.emplace_back();
}

void emitBlockTrailer(Build& build, int scope, int32_t closingPosition) {
    Code& code = build.unit->code;
    BuildScope& s = build.scopes[scope];
    s.trailerAt = code.size();
    s.sourceEnd = closingPosition;
    Instruction ret;
    ret.op = Op::Return;
    code.push_back(std::move(ret));
    code.emplace_back();
    code[s.makeAt].target = static_cast<uint32_t>(code.size());
}

}  // namespace zafdb
