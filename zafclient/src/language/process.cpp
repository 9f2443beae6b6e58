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

// Wide references: the integers past the small ones a process computes stay on its stack as
// an index into p.wide, code * 32 + 30 (a tag no reference of the store has), and become
// LargeIntegers only when they leave it. Past this many entries the stack's are renumbered
// and the rest dropped.
constexpr OopType kWideTagMask = 0x1F;
constexpr OopType kWideTag = 0x1E;
constexpr int kWideShift = 5;
constexpr size_t kWideKept = 1024;

inline bool isWide(OopType oop) {
    return (oop & kWideTagMask) == kWideTag;
}
inline uint32_t wideIndex(OopType oop) {
    return oop >> kWideShift;
}
inline OopType wideOop(size_t index) {
    return (static_cast<OopType>(index) << kWideShift) | kWideTag;
}

// What a slot names for ==: a wide integer that became an object is that object.
OopType identityOf(const Process& p, OopType oop) {
    if (!isWide(oop)) return oop;
    const OopType boxed = p.wide[wideIndex(oop)].boxed;
    return boxed ? boxed : oop;
}

// Renumbers the wide entries the stack still names (one that became an object is that object
// from now on) and drops the rest.
void compactWide(Process& p) {
    // The entries kept go to the buffer the last renumbering left, whose room stays.
    static thread_local std::vector<WideInteger> kept;
    kept.clear();
    for (OopType& slot : p.stack) {
        if (!isWide(slot)) continue;
        WideInteger& entry = p.wide[wideIndex(slot)];
        if (entry.boxed) {
            slot = entry.boxed;
            continue;
        }
        if (!entry.moved) {
            kept.push_back({entry.value, 0, 0});
            entry.moved = static_cast<uint32_t>(kept.size());
        }
        slot = wideOop(entry.moved - 1);
    }
    p.wide.swap(kept);
}

struct Interpreter {
    Process& p;
    ExecutionState& exec;
    Variables& variables;
    SendFailure* failure;
    std::vector<OopType> args;  // a built-in method's arguments, reused

    std::vector<OopType>& st() { return p.stack; }
    Frame& frame() { return p.frames.back(); }

    bool fail(ErrorCode code, std::string detail, std::vector<OopType> errorArgs = {}) {
        for (OopType& arg : errorArgs) arg = boxed(arg);
        *failure = {code, std::move(detail), std::move(errorArgs)};
        return false;
    }

    // An integer result: small, else a wide reference (no object yet).
    [[gnu::always_inline]] OopType integer(int64_t value) {
        if (value >= kSmallIntMin && value <= kSmallIntMax) return smallIntOop(static_cast<int32_t>(value));
        p.wide.push_back({value, 0, 0});
        return wideOop(p.wide.size() - 1);
    }

    // An integer on the stack, small or wide: what a loop's arithmetic takes without a call.
    [[gnu::always_inline]] bool stackInteger(OopType oop, int64_t* value) {
        if (isSmallInt(oop)) {
            *value = smallIntValue(oop);
            return true;
        }
        if (!isWide(oop)) return false;
        *value = p.wide[wideIndex(oop)].value;
        return true;
    }

    // The answer of an arithmetic or comparison send to two integers; false for any other
    // selector, and for a division by zero or a result past 64 bits (the built-in methods say
    // what is wrong).
    bool integerAnswer(Special special, int64_t a, int64_t b, OopType* answer) {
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
                return *answer = boolOop(a < b), true;
            case Special::Greater:
                return *answer = boolOop(a > b), true;
            case Special::LessEqual:
                return *answer = boolOop(a <= b), true;
            case Special::GreaterEqual:
                return *answer = boolOop(a >= b), true;
            case Special::Equal:
                return *answer = boolOop(a == b), true;
            case Special::NotEqual:
                return *answer = boolOop(a != b), true;
            case Special::Quotient:
            case Special::Remainder: {
                if (b == 0 || (a == INT64_MIN && b == -1)) return false;
                int64_t q = a / b;
                r = a % b;
                if (r != 0 && ((r < 0) != (b < 0))) --q, r += b;  // towards negative infinity
                if (special == Special::Quotient) r = q;
                break;
            }
            default:
                return false;
        }
        *answer = integer(r);
        return true;
    }

    bool intValue(OopType oop, int64_t* value) { return stackInteger(oop, value) || integerValue(oop, value); }

    OopType boxed(OopType oop) { return boxedValue(p, oop); }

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
        writable(frame().receiver)->named[var.index] = boxed(value);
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
                value = boxed(value);
                writable(contextRef(var.depth))->oops[var.index] = value;
                return;
            case VarKind::Instance:  // the interpreter's steps assign these with storeChecked
                return;
            case VarKind::Session: {
                value = boxed(value);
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
                return integer(in.integer);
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
        receiver = boxed(receiver);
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
        const OopType array = boxed(st().back());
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
            *answer = boxed(st().back());
            writable(receiver)->oops.push_back(*answer);
            recordChange(receiver);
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
        *answer = boxed(st().back());
        writable(receiver)->oops[i] = *answer;
        recordChange(receiver);
        return true;
    }

    bool quickAnswer(const Instruction& in, OopType receiver, OopType* answer) {
        if (in.special == Special::Identical) {
            *answer = boolOop(identityOf(p, receiver) == identityOf(p, st().back()));
            return true;
        }
        int64_t a, b;
        if (in.count == 1 && in.special <= Special::Remainder && intValue(receiver, &a) && intValue(st().back(), &b))
            return integerAnswer(in.special, a, b, answer);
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
        // A wide integer is the LargeInteger it stands for, as it leaves the stack.
        const OopType target = boxed(receiver);
        const OopType behavior = behaviorOf(target);
        if (in.cachedClass != behavior || in.cachedEpoch != gMethodsEpoch) {
            in.cachedMethod = findMethod(exec, behavior, in.text);
            in.cachedClass = behavior;
            in.cachedEpoch = gMethodsEpoch;
        }
        if (const Method* method = in.cachedMethod)
            return pushFrame(method->unit.get(), method->unit->scopes[0], target, kNil, 0);
        if (const Method* method = printingMethod(exec, target, in.text, st()))
            return pushFrame(method->unit.get(), method->unit->scopes[0], target, kNil, 0);
        return builtIn(in, receiverAt, receiver);
    }

    // super: the method from the superclass of the method's class up, else a built-in one.
    bool superSend(const Instruction& in) {
        const size_t receiverAt = st().size() - static_cast<size_t>(in.count) - 1;
        const OopType receiver = boxed(st()[receiverAt]);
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
        const OopType target = boxed(receiver);
        // The stack stays as it was until the send is done: one that waits for the file's lock
        // (a StoreWait) is sent again as it was.
        args.assign(st().begin() + static_cast<std::ptrdiff_t>(receiverAt) + 1, st().end());
        for (OopType& arg : args) arg = boxed(arg);
        OopType answer = kNil;
        const bool sent = sendMessage(target, in.text, args, &answer, failure);
        st().resize(receiverAt);
        if (!sent) return false;
        st().push_back(answer);
        return true;
    }

    void makeArray(int32_t count) {
        std::vector<OopType> elements(st().end() - count, st().end());
        for (OopType& element : elements) element = boxed(element);
        const OopType array = newArray(elements);
        st().resize(st().size() - static_cast<size_t>(count));
        st().push_back(array);
    }

    // Ends the frame on top with value; true when it was the process's last.
    bool leave(size_t frameIndex, OopType value) {
        if (frameIndex == 0) {
            value = boxed(value);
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
        const OopType value = boxed(st().back());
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
        if (intValue(value, &i) || floatValue(value, &d)) return true;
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
        if (intValue(counter, &a) && intValue(limit, &b)) return step > 0 ? a > b : a < b;
        double x = 0, y = 0;
        if (!floatValue(counter, &x)) x = static_cast<double>(a);
        if (!floatValue(limit, &y) && intValue(limit, &b)) y = static_cast<double>(b);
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
            counter = integer(static_cast<int64_t>(smallIntValue(counter)) + in.integer);
        } else if (intValue(counter, &value)) {
            int64_t next;
            if (__builtin_add_overflow(value, in.integer, &next)) {
                st().resize(st().size() - 2);
                frame().pc = in.alt;
                return fail(ErrorCode::kIntegerOverflow, std::to_string(value) + " + " + std::to_string(in.integer));
            }
            counter = integer(next);
        } else if (floatValue(counter, &real)) {
            counter = newFloat(real + static_cast<double>(in.integer));
        }
        st().pop_back();
        frame().pc = in.target;
        return true;
    }

    // Where a to:do: loop's test on small integers goes on: *pc moved past it or to its end;
    // false for any other instruction.
    [[gnu::always_inline]] static bool loopTest(const Instruction& test, const OopType* locals, uint32_t* pc) {
        if (test.op != Op::ToDoTest) return false;
        const OopType counter = locals[test.var.index], limit = locals[test.var2.index];
        if (!isSmallInt(counter) || !isSmallInt(limit)) return false;
        const bool past = test.integer > 0 ? smallIntValue(counter) > smallIntValue(limit)
                                           : smallIntValue(counter) < smallIntValue(limit);
        *pc = past ? test.target : *pc + 1;
        return true;
    }

    // What a push of a local or of a small literal pushes; false for any other instruction.
    [[gnu::always_inline]] static bool quickOperand(const Instruction& in, const OopType* locals, OopType* value) {
        if (in.op == Op::PushVar && in.var.kind == VarKind::Local) return *value = locals[in.var.index], true;
        if (in.op != Op::PushInteger || in.integer < kSmallIntMin || in.integer > kSmallIntMax) return false;
        return *value = smallIntOop(static_cast<int32_t>(in.integer)), true;
    }

    // The answer of the three instructions at code when they push two integers and send them
    // an arithmetic or comparison selector; false, nothing done, for any others.
    [[gnu::always_inline]] bool operandsAnswer(const Instruction* code, const OopType* locals, OopType* answer) {
        const Instruction& send = code[2];
        OopType x, y;
        int64_t a, b;
        return send.op == Op::Send && send.count == 1 && send.special != Special::None &&
               send.special <= Special::Remainder && quickOperand(code[0], locals, &x) &&
               quickOperand(code[1], locals, &y) && stackInteger(x, &a) && stackInteger(y, &b) &&
               integerAnswer(send.special, a, b, answer);
    }

    // Runs, up to budget of them, the instructions a loop spends its time in while they take
    // their plainest case (locals, small and wide integers, booleans), with the same effect as
    // step's; stops, nothing done, at any other, which step then runs. Answers how many ran.
    uint32_t quickRun(uint32_t budget) {
        Frame& f = frame();
        const Instruction* const code = f.unit->code.data();
        std::vector<OopType>& stack = st();
        const uint32_t base = f.base, size = static_cast<uint32_t>(f.unit->code.size());
        uint32_t pc = f.pc, ran = 0;
        for (; ran < budget; ++ran) {
            const Instruction& in = code[pc];
            switch (in.op) {
                case Op::PushInteger:
                case Op::PushVar: {
                    // Two operands and the arithmetic send that takes them run as one.
                    OopType answer;
                    if (pc + 3 < size && ran + 4 <= budget && operandsAnswer(code + pc, stack.data() + base, &answer)) {
                        // And the assignment of the answer to a local, when one follows.
                        const Instruction& store = code[pc + 3];
                        const bool stores = (store.op == Op::StoreVar || store.op == Op::PopIntoVar) &&
                                            store.var.kind == VarKind::Local;
                        if (stores) stack[base + store.var.index] = answer;
                        if (!stores || store.op == Op::StoreVar) stack.push_back(answer);
                        pc += stores ? 4 : 3;
                        ran += stores ? 3 : 2;
                        continue;
                    }
                    OopType value;
                    if (!quickOperand(in, stack.data() + base, &value)) goto done;
                    stack.push_back(value);
                    ++pc;
                    continue;
                }
                case Op::StoreVar:
                case Op::PopIntoVar:
                    if (in.var.kind != VarKind::Local) goto done;
                    stack[base + in.var.index] = stack.back();
                    if (in.op == Op::PopIntoVar) stack.pop_back();
                    ++pc;
                    continue;
                case Op::Pop:
                    stack.pop_back();
                    ++pc;
                    continue;
                case Op::PushSelf:
                    stack.push_back(f.receiver);
                    ++pc;
                    continue;
                case Op::PushOop:
                    stack.push_back(in.oop);
                    ++pc;
                    continue;
                case Op::Send: {
                    OopType answer;
                    int64_t x, y;
                    if (in.count != 1 || in.special > Special::Remainder ||
                        !stackInteger(stack[stack.size() - 2], &x) || !stackInteger(stack.back(), &y) ||
                        !integerAnswer(in.special, x, y, &answer))
                        goto done;
                    stack.pop_back();
                    stack.back() = answer;
                    ++pc;
                    continue;
                }
                case Op::Jump:
                    pc = in.target;
                    continue;
                case Op::PopJump:
                    stack.pop_back();
                    pc = in.target;
                    continue;
                case Op::JumpIfTrue:
                case Op::JumpIfFalse: {
                    const OopType value = stack.back();
                    if (!isBoolOop(value)) goto done;
                    stack.pop_back();
                    pc = (value == kTrue) == (in.op == Op::JumpIfTrue) ? in.target : pc + 1;
                    continue;
                }
                case Op::ToDoTest:
                    if (!loopTest(in, stack.data() + base, &pc)) goto done;
                    continue;
                case Op::ToDoStep: {
                    OopType& counter = stack[base + in.var.index];
                    const int64_t next = static_cast<int64_t>(smallIntValue(counter)) + in.integer;
                    if (!isSmallInt(counter) || next < kSmallIntMin || next > kSmallIntMax) goto done;
                    counter = smallIntOop(static_cast<int32_t>(next));
                    stack.pop_back();
                    pc = in.target;
                    // The test it jumps back to runs at once.
                    if (ran + 1 < budget && loopTest(code[pc], stack.data() + base, &pc)) ++ran;
                    continue;
                }
                case Op::CopyVar:
                    if (in.var.kind != VarKind::Local) goto done;
                    stack[base + in.var.index] = stack[base + in.var2.index];
                    ++pc;
                    continue;
                default:
                    goto done;
            }
        }
    done:
        f.pc = pc;
        return ran;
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
    if (p.wide.size() > kWideKept) compactWide(p);
    while (!ended) {
        if ((++steps & (kStepsBetweenChecks - 1)) == 0) {
            if (p.wide.size() > kWideKept) compactWide(p);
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
        // Up to the next check, what the quick loop runs counts as steps as any other; the
        // instruction it stopped at runs at once.
        const uint32_t budget = kStepsBetweenChecks - (steps & (kStepsBetweenChecks - 1));
        const uint32_t ran = run.quickRun(budget);
        if (ran == budget) {
            steps += ran - 1;
            continue;
        }
        steps += ran;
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

OopType boxedValue(Process& p, OopType value) {
    if (!isWide(value)) return value;
    WideInteger& entry = p.wide[wideIndex(value)];
    if (!entry.boxed) entry.boxed = integerOop(entry.value);
    return entry.boxed;
}

void processReferences(const Process& p, std::vector<OopType>* out) {
    out->push_back(p.oop);
    out->insert(out->end(), p.stack.begin(), p.stack.end());
    for (const WideInteger& entry : p.wide)
        if (entry.boxed) out->push_back(entry.boxed);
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
