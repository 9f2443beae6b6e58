// The interpreter: one loop over the instructions of the frame on top. Sends of arithmetic,
// comparisons, at:, at:put:, size and add: to the common receivers, and of value to blocks,
// are answered here; any other send finds a method of the language's own source (which gets
// a frame) or one of the built-in methods (methods.cpp).
#include "process.h"

#include <chrono>

#include "classes.h"
#include "committed/committed.h"
#include "objects/object_args.h"
#include "objects/values.h"

namespace zafdb {

namespace {

// Steps between two looks at the clock and the step limit, and between two looks at whether
// garbage is due for collection.
constexpr uint32_t kStepsBetweenChecks = 256;
constexpr uint32_t kStepsBetweenCollections = 4096;

struct Interpreter {
    Process& p;
    ExecutionState& exec;
    Variables& variables;
    SendFailure* failure;
    std::vector<OopType> args;  // a built-in method's arguments, reused

    std::vector<OopType>& st() { return p.stack; }
    Frame& frame() { return p.frames.back(); }

    bool fail(ErrorCode code, std::string detail, std::vector<OopType> errorArgs = {}) {
        *failure = {code, std::move(detail), std::move(errorArgs)};
        return false;
    }

    // The context `depth` contexts up from the frame's.
    const Object* context(uint16_t depth) {
        OopType ctx = frame().context;
        const Object* object = lookup(ctx);
        for (uint16_t i = 0; i < depth && object; ++i) object = lookup(object->oops[0]);
        return object;
    }

    OopType contextRef(uint16_t depth) {
        OopType ctx = frame().context;
        for (uint16_t i = 0; i < depth; ++i) ctx = lookup(ctx)->oops[0];
        return ctx;
    }

    bool pushSessionVariable(const Unit& unit, uint32_t index) {
        OopType*& slot = unit.sessionSlots[index];
        if (slot) {
            st().push_back(*slot);
            return true;
        }
        const std::string& name = unit.sessionNames[index];
        // System and Globals first, whatever a file written through the natives holds; then a
        // name is a session variable, else a global, else a class.
        OopType value = kNil;
        if (keptName(name, &value)) {
            st().push_back(value);
            return true;
        }
        // A method of the user's own sees the globals, not the session's variables.
        auto found = unit.methodClass ? variables.end() : variables.find(name);
        if (found != variables.end()) {
            slot = &found->second;
            st().push_back(*slot);
            return true;
        }
        if (globalNamed(name, &value)) {
            st().push_back(value);
            return true;
        }
        if (OopType cls = classNamed(name.c_str())) {
            st().push_back(cls);
            return true;
        }
        return fail(ErrorCode::kUndefinedVariable, name);
    }

    bool pushVar(const VarRef& var) {
        switch (var.kind) {
            case VarKind::Local:
                st().push_back(st()[frame().base + var.index]);
                return true;
            case VarKind::Outer:
                st().push_back(context(var.depth)->oops[var.index]);
                return true;
            case VarKind::Session:
                return pushSessionVariable(*frame().unit, var.index);
            case VarKind::Instance: {
                const Object* object = instance(var.index);
                if (!object) return false;
                st().push_back(object->named[var.index]);
                return true;
            }
        }
        return true;
    }

    // The receiver, as it holds the named slot of an instance variable; null, failing, when it
    // holds none (its class was changed through the natives).
    const Object* instance(uint32_t index) {
        const OopType receiver = frame().receiver;
        const Object* object = lookup(receiver);
        if (!object || index >= object->named.size() || isFixedObject(receiver)) {
            fail(ErrorCode::kBadArgument, printString(receiver) + " has no instance variable " +
                                              std::to_string(index + 1) + " of " +
                                              className(frame().unit->methodClass));
            return nullptr;
        }
        return object;
    }

    // An assignment; one to an instance variable may fail (its operand popped).
    bool storeChecked(const VarRef& var, bool pop) {
        const OopType value = st().back();
        if (pop || var.kind == VarKind::Instance) st().pop_back();
        if (var.kind != VarKind::Instance) {
            storeVar(var, value);
            return true;
        }
        if (!instance(var.index)) return false;
        writable(frame().receiver)->named[var.index] = value;
        recordChange(frame().receiver);
        if (!pop) st().push_back(value);
        return true;
    }

    void storeVar(const VarRef& var, OopType value) {
        switch (var.kind) {
            case VarKind::Local:
                st()[frame().base + var.index] = value;
                return;
            case VarKind::Outer:
                writable(contextRef(var.depth))->oops[var.index] = value;
                return;
            case VarKind::Instance:  // the interpreter's steps assign these with storeChecked
                return;
            case VarKind::Session: {
                const Unit& unit = *frame().unit;
                OopType*& slot = unit.sessionSlots[var.index];
                if (!slot) slot = &variables[unit.sessionNames[var.index]];
                *slot = value;
                return;
            }
        }
    }

    OopType literalOf(const Instruction& in) {
        switch (in.op) {
            case Op::PushInteger:
                return integerOop(in.integer);
            case Op::PushFloat:
                return newFloat(in.number);
            case Op::PushString:
                return newString(in.text);
            case Op::PushSymbol:
                return newSymbol(in.text);
            case Op::PushChar:
                return charOop(static_cast<uint32_t>(in.integer));
            default:
                return in.oop;
        }
    }

    // Starts a frame for the receiver and the arguments on the top of the stack.
    bool pushFrame(const Unit* unit, const Scope& scope, OopType receiver, OopType outer, uint64_t home) {
        const size_t argsAt = st().size() - static_cast<size_t>(scope.numArgs);
        if (p.frames.size() >= kMaxFrames) {
            st().resize(argsAt - 1);
            return fail(ErrorCode::kRecursionTooDeep, "more than " + std::to_string(kMaxFrames) + " frames");
        }
        Frame f;
        f.unit = unit;
        f.scope = &scope;
        f.pc = scope.entry;
        f.base = static_cast<uint32_t>(argsAt);
        f.receiver = receiver;
        f.id = ++exec.frames;
        f.home = home ? home : f.id;
        f.context = scope.contextSize ? newContext(scope, outer) : outer;  // before the stack changes
        st().resize(argsAt + static_cast<size_t>(scope.numLocals), kNil);
        if (scope.contextSize) {
            Object* ctx = writable(f.context);
            for (const auto& [arg, slot] : scope.capturedArgs) ctx->oops[slot] = st()[argsAt + arg];
        }
        p.frames.push_back(f);
        return true;
    }

    bool callBlock(OopType block, int32_t count) {
        const BlockCode* code = blockCode(exec, block);
        const size_t receiverAt = st().size() - static_cast<size_t>(count) - 1;
        if (!code) {
            st().resize(receiverAt);
            return fail(ErrorCode::kBadArgument, "the block was made in another session, and runs only there");
        }
        const Scope& scope = code->unit->scopes[static_cast<size_t>(code->scope)];
        if (scope.numArgs != count) {
            st().resize(receiverAt);
            return fail(ErrorCode::kWrongArgumentCount, printString(block) + " takes " + std::to_string(scope.numArgs) +
                                                            ", given " + std::to_string(count));
        }
        const Object* object = lookup(block);
        return pushFrame(code->unit.get(), scope, object->named[1], object->named[2], code->home);
    }

    // valueWithArguments: the array's elements take its place as the arguments.
    bool callBlockWithArguments(OopType block) {
        const OopType array = st().back();
        const Object* elements = lookup(array);
        if (!elements || elements->cls != kArrayClass) {
            st().resize(st().size() - 2);
            return fail(ErrorCode::kWrongClass,
                        "#valueWithArguments: expects an Array, not " + printString(classOf(array)));
        }
        st().pop_back();
        st().insert(st().end(), elements->oops.begin(), elements->oops.end());
        try {
            return callBlock(block, static_cast<int32_t>(elements->oops.size()));
        } catch (const StoreWait&) {
            // Waiting to be sent again: the stack as the send found it.
            st().resize(st().size() - elements->oops.size());
            st().push_back(array);
            throw;
        }
    }

    // The answer of a send to two small integers; false when the selector is none of these.
    bool smallIntegers(Special special, int32_t x, int32_t y, OopType* answer) {
        const int64_t a = x, b = y;
        switch (special) {
            case Special::Plus:
                *answer = integerOop(a + b);
                return true;
            case Special::Minus:
                *answer = integerOop(a - b);
                return true;
            case Special::Times:
                *answer = integerOop(a * b);
                return true;
            case Special::Less:
                *answer = boolOop(a < b);
                return true;
            case Special::Greater:
                *answer = boolOop(a > b);
                return true;
            case Special::LessEqual:
                *answer = boolOop(a <= b);
                return true;
            case Special::GreaterEqual:
                *answer = boolOop(a >= b);
                return true;
            case Special::Equal:
                *answer = boolOop(a == b);
                return true;
            case Special::NotEqual:
                *answer = boolOop(a != b);
                return true;
            case Special::Quotient:
            case Special::Remainder: {
                if (b == 0) return false;  // the built-in method says what is wrong
                int64_t q = a / b, r = a % b;
                if (r != 0 && ((r < 0) != (b < 0))) --q, r += b;  // towards negative infinity
                *answer = integerOop(special == Special::Quotient ? q : r);
                return true;
            }
            default:
                return false;
        }
    }

    static bool isSequence(const Object& object) {
        static const OopType kOrdered = classNamed("OrderedCollection");
        return object.cls == kArrayClass || object.cls == kOrdered;
    }

    // at:, at:put:, size and add: of arrays, ordered collections and strings, in range; anything
    // else (and every failure) goes to the built-in methods, which say what is wrong.
    bool collectionAnswer(const Instruction& in, OopType receiver, OopType* answer) {
        if (!isHeapRef(receiver)) return false;
        const Object* object = lookup(receiver);
        if (!object) return false;
        static const OopType kOrdered = classNamed("OrderedCollection");
        static const OopType kSymbol = classNamed("Symbol");
        const bool string = object->cls == kStringClass || object->cls == kSymbol;
        if (!string && !isSequence(*object)) return false;
        const size_t size = string ? object->bytes.size() : object->oops.size();
        if (in.special == Special::Size) {
            *answer = smallIntOop(static_cast<int32_t>(size));
            return size <= static_cast<size_t>(kSmallIntMax);
        }
        if (in.special == Special::Add) {
            if (object->cls != kOrdered || isFixedObject(receiver)) return false;
            writable(receiver)->oops.push_back(st().back());
            recordChange(receiver);
            *answer = st().back();
            return true;
        }
        const OopType index = st()[st().size() - static_cast<size_t>(in.count)];
        if (!isSmallInt(index) || smallIntValue(index) < 1 || static_cast<size_t>(smallIntValue(index)) > size)
            return false;
        const size_t i = static_cast<size_t>(smallIntValue(index)) - 1;
        if (in.special == Special::At) {
            *answer = string ? charOop(object->bytes[i]) : object->oops[i];
            return true;
        }
        if (string || isFixedObject(receiver)) return false;
        *answer = st().back();
        writable(receiver)->oops[i] = *answer;
        recordChange(receiver);
        return true;
    }

    // Integers beyond the small ones (64 bits): a result that leaves 64 bits goes to the
    // built-in methods, which say so.
    bool integers(Special special, int64_t a, int64_t b, OopType* answer) {
        int64_t r;
        switch (special) {
            case Special::Plus:
                if (__builtin_add_overflow(a, b, &r)) return false;
                break;
            case Special::Minus:
                if (__builtin_sub_overflow(a, b, &r)) return false;
                break;
            case Special::Times:
                if (__builtin_mul_overflow(a, b, &r)) return false;
                break;
            case Special::Less:
            case Special::Greater:
            case Special::LessEqual:
            case Special::GreaterEqual:
            case Special::Equal:
            case Special::NotEqual:
                return smallIntegers(special, a < b ? -1 : a > b ? 1 : 0, 0, answer);
            default:
                return false;
        }
        *answer = integerOop(r);
        return true;
    }

    bool quickAnswer(const Instruction& in, OopType receiver, OopType* answer) {
        if (in.special == Special::Identical) {
            *answer = boolOop(receiver == st().back());
            return true;
        }
        if (in.count == 1 && isSmallInt(receiver) && isSmallInt(st().back()))
            return smallIntegers(in.special, smallIntValue(receiver), smallIntValue(st().back()), answer);
        int64_t a, b;
        if (in.count == 1 && in.special <= Special::NotEqual && integerValue(receiver, &a) &&
            integerValue(st().back(), &b))
            return integers(in.special, a, b, answer);
        switch (in.special) {
            case Special::At:
            case Special::AtPut:
            case Special::Size:
            case Special::Add:
                return collectionAnswer(in, receiver, answer);
            default:
                return false;
        }
    }

    bool send(const Instruction& in) {
        const size_t receiverAt = st().size() - static_cast<size_t>(in.count) - 1;
        const OopType receiver = st()[receiverAt];
        if (in.special != Special::None) {
            OopType answer;
            if (quickAnswer(in, receiver, &answer)) {
                st().resize(receiverAt);
                st().push_back(answer);
                return true;
            }
            if ((in.special == Special::Value || in.special == Special::ValueWithArguments) &&
                blockCode(exec, receiver))
                return in.special == Special::Value ? callBlock(receiver, in.count) : callBlockWithArguments(receiver);
        }
        const OopType behavior = behaviorOf(receiver);
        if (in.cachedClass != behavior || in.cachedEpoch != gMethodsEpoch) {
            in.cachedMethod = findMethod(exec, behavior, in.text);
            in.cachedClass = behavior;
            in.cachedEpoch = gMethodsEpoch;
        }
        if (const Method* method = in.cachedMethod)
            return pushFrame(method->unit.get(), method->unit->scopes[0], receiver, kNil, 0);
        if (const Method* method = printingMethod(exec, receiver, in.text, st()))
            return pushFrame(method->unit.get(), method->unit->scopes[0], receiver, kNil, 0);
        return builtIn(in, receiverAt, receiver);
    }

    // super: the method from the superclass of the method's class up, else a built-in one.
    bool superSend(const Instruction& in) {
        const size_t receiverAt = st().size() - static_cast<size_t>(in.count) - 1;
        const OopType receiver = st()[receiverAt];
        const OopType start = superBehavior(frame().unit->methodClass);
        if (in.cachedEpoch != gMethodsEpoch) {
            in.cachedMethod = start ? findMethod(exec, start, in.text) : nullptr;
            in.cachedEpoch = gMethodsEpoch;
        }
        if (const Method* method = in.cachedMethod)
            return pushFrame(method->unit.get(), method->unit->scopes[0], receiver, kNil, 0);
        return builtIn(in, receiverAt, receiver);
    }

    bool builtIn(const Instruction& in, size_t receiverAt, OopType receiver) {
        // The stack stays as it was until the send is done: one that waits for the file's lock
        // (a StoreWait) is sent again as it was.
        args.assign(st().begin() + static_cast<std::ptrdiff_t>(receiverAt) + 1, st().end());
        OopType answer = kNil;
        const bool sent = sendMessage(receiver, in.text, args, &answer, failure);
        st().resize(receiverAt);
        if (!sent) return false;
        st().push_back(answer);
        return true;
    }

    void makeArray(int32_t count) {
        std::vector<OopType> elements(st().end() - count, st().end());
        const OopType array = newArray(elements);
        st().resize(st().size() - static_cast<size_t>(count));
        st().push_back(array);
    }

    // Ends the frame on top with value; true when it was the process's last.
    bool leave(size_t frameIndex, OopType value) {
        if (frameIndex == 0) {
            p.frames.clear();
            st().clear();
            st().push_back(value);
            return true;
        }
        const size_t receiverAt = p.frames[frameIndex].base - 1;
        p.frames.resize(frameIndex);
        st().resize(receiverAt);
        st().push_back(value);
        return false;
    }

    // ^ in a block: the frame of the method that made it ends, and every frame above it.
    bool returnHome(OopType value, bool* ended) {
        const uint64_t home = frame().home;
        for (size_t i = p.frames.size(); i-- > 0;) {
            if (p.frames[i].id != home) continue;
            if (unwindsThrough(p, i)) {
                st().pop_back();
                return fail(ErrorCode::kHandlerAction, "^", {value});
            }
            *ended = leave(i, value);
            return true;
        }
        st().pop_back();
        return fail(ErrorCode::kDeadMethodReturn, "^ in a block after its method returned");
    }

    bool jumpIf(const Instruction& in, bool when) {
        const OopType value = st().back();
        st().pop_back();
        if (isBoolOop(value)) {
            if ((value == kTrue) == when) frame().pc = in.target;
            return true;
        }
        frame().pc = in.alt;
        if (in.count == 1)
            return fail(ErrorCode::kWrongClass,
                        "#" + in.text + " expects its block to answer a boolean, not " + printString(classOf(value)));
        return fail(ErrorCode::kNotUnderstood, className(classOf(value)) + " does not understand #" + in.text,
                    {value, newSymbol(in.text)});
    }

    bool numberOrFail(const Instruction& in, OopType value) {
        int64_t i;
        double d;
        if (integerValue(value, &i) || floatValue(value, &d)) return true;
        return fail(ErrorCode::kWrongClass, "#" + in.text + " expects numbers, not " + printString(classOf(value)));
    }

    bool toDoInit(const Instruction& in) {
        const OopType limit = st().back();
        const OopType start = st()[st().size() - 2];
        if (!numberOrFail(in, start) || !numberOrFail(in, limit)) {
            st().resize(st().size() - 2);
            frame().pc = in.alt;
            return false;
        }
        st().pop_back();
        storeVar(in.var2, limit);
        storeVar(in.var, start);
        return true;
    }

    // Whether the counter is past the limit, stepping by step.
    bool past(OopType counter, OopType limit, int64_t step) {
        if (isSmallInt(counter) && isSmallInt(limit))
            return step > 0 ? smallIntValue(counter) > smallIntValue(limit)
                            : smallIntValue(counter) < smallIntValue(limit);
        int64_t a, b;
        if (integerValue(counter, &a) && integerValue(limit, &b)) return step > 0 ? a > b : a < b;
        double x = 0, y = 0;
        if (!floatValue(counter, &x)) x = static_cast<double>(a);
        if (!floatValue(limit, &y) && integerValue(limit, &b)) y = static_cast<double>(b);
        return step > 0 ? x > y : x < y;
    }

    bool toDoTest(const Instruction& in) {
        const size_t base = frame().base;
        const OopType counter = st()[base + in.var.index];
        const OopType limit = st()[base + in.var2.index];
        if (!isSmallInt(limit) && !numberOrFail(in, limit)) {
            st().pop_back();
            frame().pc = in.alt;
            return false;
        }
        if (past(counter, limit, in.integer)) frame().pc = in.target;
        return true;
    }

    bool toDoStep(const Instruction& in) {
        OopType& counter = st()[frame().base + in.var.index];
        const OopType before = counter;
        try {
            return stepCounter(in, counter);
        } catch (const StoreWait&) {
            counter = before;
            throw;
        }
    }

    // Pops the body's value and steps the counter (a new LargeInteger or Float past the small
    // integers may have to wait for the file's lock: the body's value is popped only after).
    bool stepCounter(const Instruction& in, OopType& counter) {
        int64_t value;
        double real;
        if (isSmallInt(counter)) {
            counter = integerOop(static_cast<int64_t>(smallIntValue(counter)) + in.integer);
        } else if (integerValue(counter, &value)) {
            int64_t next;
            if (__builtin_add_overflow(value, in.integer, &next)) {
                st().resize(st().size() - 2);
                frame().pc = in.alt;
                return fail(ErrorCode::kIntegerOverflow, std::to_string(value) + " + " + std::to_string(in.integer));
            }
            counter = integerOop(next);
        } else if (floatValue(counter, &real)) {
            counter = newFloat(real + static_cast<double>(in.integer));
        }
        st().pop_back();
        frame().pc = in.target;
        return true;
    }

    // Runs one instruction; false when it failed. *ended when the process ended.
    bool step(bool* ended) {
        Frame& f = frame();
        const Instruction& in = f.unit->code[f.pc++];
        switch (in.op) {
            case Op::Nop:
                return true;
            case Op::PushInteger:
            case Op::PushFloat:
            case Op::PushString:
            case Op::PushSymbol:
            case Op::PushChar:
            case Op::PushOop:
                st().push_back(literalOf(in));
                return true;
            case Op::PushSelf:
                st().push_back(f.receiver);
                return true;
            case Op::PushVar:
                return pushVar(in.var);
            case Op::StoreVar:
                return storeChecked(in.var, false);
            case Op::PopIntoVar:
                return storeChecked(in.var, true);
            case Op::Pop:
                st().pop_back();
                return true;
            case Op::Send:
                return send(in);
            case Op::SuperSend:
                return superSend(in);
            case Op::MakeArray:
                makeArray(in.count);
                return true;
            case Op::MakeBlock:
                st().push_back(makeBlock(exec, f, static_cast<int32_t>(in.integer)));
                frame().pc = in.target;
                return true;
            case Op::Return:
                *ended = leave(p.frames.size() - 1, st().back());
                return true;
            case Op::ReturnHome:
                return returnHome(st().back(), ended);
            case Op::Jump:
                f.pc = in.target;
                return true;
            case Op::JumpIfTrue:
                return jumpIf(in, true);
            case Op::JumpIfFalse:
                return jumpIf(in, false);
            case Op::JumpIfNil:
                if (st().back() == kNil) f.pc = in.target;
                return true;
            case Op::JumpIfNotNil:
                if (st().back() != kNil)
                    f.pc = in.target;
                else
                    st().pop_back();
                return true;
            case Op::PopJump:
                st().pop_back();
                f.pc = in.target;
                return true;
            case Op::ToDoInit:
                return toDoInit(in);
            case Op::ToDoTest:
                return toDoTest(in);
            case Op::ToDoStep:
                return toDoStep(in);
            case Op::CopyVar: {
                const OopType value = st()[f.base + in.var2.index];
                storeVar(in.var, value);
                return true;
            }
        }
        return true;
    }
};

}  // namespace

Process processOf(ExecutionState& exec, std::shared_ptr<const Unit> unit) {
    Process p;
    p.unit = std::move(unit);
    const Scope& scope = p.unit->scopes[0];
    Frame f;
    f.unit = p.unit.get();
    f.scope = &scope;
    f.id = f.home = ++exec.frames;
    p.stack.assign(static_cast<size_t>(scope.numLocals), kNil);
    // A text whose own variables a block shares has its context from the start.
    if (scope.contextSize) f.context = newContext(scope, kNil);
    p.frames.push_back(f);
    return p;
}

Run runProcess(Process& p, ExecutionState& exec, bool sliced, OopType* result, SendFailure* failure) {
    Interpreter run{p, exec, exec.variables, failure, {}};
    noteRunningSession();
    exec.running = &p;
    const bool limited = db().settings.executionStepLimit > 0;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::microseconds(kSliceMicroseconds);
    uint32_t steps = 0;
    bool ended = false;
    p.resumeWithValue = true;
    while (!ended) {
        if ((++steps & (kStepsBetweenChecks - 1)) == 0) {
            if (steps % kStepsBetweenCollections == 0) collectWhileRunning(p);
            if (limited && (exec.stepsLeft -= kStepsBetweenChecks) <= 0) {
                exec.running = nullptr;
                p.resumeWithValue = false;
                *failure = {ErrorCode::kStepLimit,
                            "more than " + std::to_string(db().settings.executionStepLimit) + " steps",
                            {}};
                return Run::Failed;
            }
            if (sliced && std::chrono::steady_clock::now() >= deadline) {
                exec.running = nullptr;
                return Run::Paused;
            }
        }
        try {
            if (!run.step(&ended)) {
                const Handled handled = handleFailure(p, exec, failure);
                ended = handled == Handled::Ended;
                if (handled != Handled::No) continue;
                exec.running = nullptr;
                return Run::Failed;
            }
        } catch (const StoreWait& wait) {
            // The instruction that waits runs again, as it was, at the next poll.
            --p.frames.back().pc;
            *failure = {wait.failure.code, wait.failure.detail, {}};
            exec.running = nullptr;
            return Run::Waiting;
        }
    }
    exec.running = nullptr;
    *result = p.stack.empty() ? kNil : p.stack.back();
    return Run::Ended;
}

bool enterMethod(Process& p, ExecutionState& exec, const Method& method, OopType receiver, SendFailure* failure) {
    Interpreter run{p, exec, exec.variables, failure, {}};
    return run.pushFrame(method.unit.get(), method.unit->scopes[0], receiver, kNil, 0);
}

void stepPastWait(Process& p) {
    Frame& f = p.frames.back();
    const Instruction& instruction = f.unit->code[f.pc++];
    size_t operands = 0;
    if (instruction.op == Op::Send || instruction.op == Op::SuperSend)
        operands = static_cast<size_t>(instruction.count) + 1;
    if (instruction.op == Op::MakeArray) operands = static_cast<size_t>(instruction.count);
    if (instruction.op == Op::ToDoStep) operands = 2;  // the body's value and the loop's answer
    p.stack.resize(p.stack.size() - operands);
}

void processReferences(const Process& p, std::vector<OopType>* out) {
    out->push_back(p.oop);
    out->insert(out->end(), p.stack.begin(), p.stack.end());
    out->insert(out->end(), p.errorArgs.begin(), p.errorArgs.end());
    handlerReferences(p.handlers, out);
    for (const Frame& f : p.frames) {
        out->push_back(f.receiver);
        out->push_back(f.context);
    }
    // Values bound to names live in the code itself.
    if (p.unit) {
        for (const Instruction& instruction : p.unit->code) {
            if (instruction.op == Op::PushOop) out->push_back(instruction.oop);
        }
    }
}

}  // namespace zafdb
