// Errors handled in the language. A failed send (or a send of the exception's protocol, which
// fails on purpose with kHandlerAction) comes here from the interpreter's loop, with the process
// standing right after it: a handler found on an on:do: below takes it and runs on top of those
// frames (in _handle:), so that resume: answers at the very place of the failure, as :continue
// does. return: and retry unwind to their on:do:, a ^ to its method, resume: to the failure,
// each running the pending ensure: and ifCurtailed: blocks on the way, topmost first, each in a
// frame of _unwind whose end goes on with the unwind.
#include "handlers.h"

#include <iterator>

#include "database.h"
#include "methods.h"
#include "objects/values.h"
#include "process.h"

namespace zafdb {

namespace {

// An exception's named slots.
constexpr size_t kSlotText = 0;
constexpr size_t kSlotNumber = 1;
constexpr size_t kSlotArguments = 2;

OopType exceptionClass() {
    static const OopType cls = classNamed("Exception");
    return cls;
}

OopType exceptionSetClass() {
    static const OopType cls = classNamed("ExceptionSet");
    return cls;
}

OopType blockClass() {
    static const OopType cls = classNamed("Block");
    return cls;
}

// The language's own methods whose frames this file recognises, and in ensure: and
// ifCurtailed: the instruction after the send that runs the protected block: a frame standing
// there has its block still to run when an unwind passes it.
struct Guards {
    const Method* onDo = nullptr;
    const Method* ensure = nullptr;
    const Method* curtailed = nullptr;
    const Method* handle = nullptr;
    const Method* unwind = nullptr;
    uint32_t ensurePending = 0;
    uint32_t curtailedPending = 0;
};

uint32_t afterFirstValue(const Method* method) {
    const Code& code = method->unit->code;
    for (uint32_t i = 0; i < code.size(); ++i)
        if (code[i].op == Op::Send && code[i].text == "value") return i + 1;
    return 0;
}

const Guards& guards() {
    static const Guards found = [] {
        Guards g;
        g.onDo = preludeMethod(blockClass(), "on:do:");
        g.ensure = preludeMethod(blockClass(), "ensure:");
        g.curtailed = preludeMethod(blockClass(), "ifCurtailed:");
        g.unwind = preludeMethod(blockClass(), "_unwind");
        g.handle = preludeMethod(exceptionClass(), "_handle:");
        g.ensurePending = afterFirstValue(g.ensure);
        g.curtailedPending = afterFirstValue(g.curtailed);
        return g;
    }();
    return found;
}

bool runs(const Frame& f, const Method* method) {
    return method && f.unit == method->unit.get() && f.scope == &method->unit->scopes[0];
}

// Whether the frame is an ensure: or ifCurtailed: whose block an unwind through it must run.
bool pendingGuard(const Frame& f) {
    const Guards& g = guards();
    return (runs(f, g.ensure) && f.pc == g.ensurePending) || (runs(f, g.curtailed) && f.pc == g.curtailedPending);
}

// The index of the frame with that id, or -1.
long frameIndex(const Process& p, uint64_t id) {
    for (size_t i = p.frames.size(); i-- > 0;)
        if (p.frames[i].id == id) return static_cast<long>(i);
    return -1;
}

// Drops what a non-local return, an unwind or a resume left behind: the records whose frames are
// gone. Each record's frame was on top when it was made, so theirs are the records last made.
void prune(Process& p) {
    HandlerState& state = p.handlers;
    while (!state.handling.empty() && frameIndex(p, state.handling.back().handler) < 0) state.handling.pop_back();
    while (!state.unwinds.empty() && frameIndex(p, state.unwinds.back().frame) < 0) state.unwinds.pop_back();
}

bool isExceptionClass(OopType oop) {
    const Object* object = isHeapRef(oop) ? lookup(oop) : nullptr;
    return object && object->cls == kClassClass && inheritsFrom(oop, exceptionClass());
}

// The number of an exception class: its own or its nearest superclass's in the table; Error's
// (and any other's) is that of error:.
ErrorCode numberOfClass(OopType cls) {
    for (int depth = 0; depth < 64 && isHeapRef(cls); ++depth) {
        for (const ErrorClass& each : kErrorClasses)
            if (classNamed(each.name) == cls) return each.code;
        const Object* object = lookup(cls);
        if (!object || object->cls != kClassClass) break;
        cls = object->named[kClassSlotSuperclass - 1];
    }
    return ErrorCode::kSignalled;
}

// The class of a failure a handler may take; 0 for one no handler takes: the commit's and the
// database file's, the step limit and the recursion limit (guards a handler must not undo), and
// what the language never raises inside an execution.
OopType classOfFailure(ErrorCode code) {
    if (code == ErrorCode::kSignalled) return classNamed("Error");
    for (const ErrorClass& each : kErrorClasses)
        if (each.code == code) return classNamed(each.name);
    return 0;
}

// Whether the first argument of an on:do: takes an exception of class cls: a class of
// exceptions, or a set of them (and of sets), as `,` makes.
bool takes(OopType selector, OopType cls, int depth = 0) {
    if (isExceptionClass(selector)) return inheritsFrom(cls, selector);
    const Object* set = isHeapRef(selector) ? lookup(selector) : nullptr;
    if (!set || set->cls != exceptionSetClass() || depth > 64) return false;
    for (OopType each : set->oops)
        if (takes(each, cls, depth + 1)) return true;
    return false;
}

// The on:do: below frame index `from` (excluded) that takes the exception, skipping those whose
// handler is running and what lies between (an error inside a handler goes to the handlers
// outside its on:do:); -1 when none does. The records' handler frames lie in the order of the
// records, so one walk down both finds them.
long findHandler(const Process& p, size_t from, OopType cls) {
    const std::vector<Handling>& records = p.handlers.handling;
    size_t r = records.size();
    uint64_t skipTo = 0;  // while skipping: the on:do: frame to skip down to
    for (size_t i = from; i-- > 0;) {
        const Frame& f = p.frames[i];
        while (r > 0 && records[r - 1].handler > f.id) --r;
        if (r > 0 && records[r - 1].handler == f.id && (skipTo == 0 || records[r - 1].onDo < skipTo))
            skipTo = records[r - 1].onDo;
        if (skipTo) {
            if (f.id <= skipTo) skipTo = 0;
            continue;
        }
        if (runs(f, guards().onDo) && takes(p.stack[f.base], cls)) return static_cast<long>(i);
    }
    return -1;
}

// The innermost record of an exception being handled, or null.
Handling* handlingOf(Process& p, OopType exception) {
    for (size_t i = p.handlers.handling.size(); i-- > 0;)
        if (p.handlers.handling[i].exception == exception) return &p.handlers.handling[i];
    return nullptr;
}

std::string stringSlot(OopType oop) {
    std::string text;
    if (!stringBytes(oop, &text)) text = displayString(oop);
    return text;
}

ErrorCode numberOf(const Object& exception) {
    int64_t number = 0;
    if (integerValue(exception.named[kSlotNumber], &number)) return static_cast<ErrorCode>(number);
    return numberOfClass(exception.cls);
}

// What an exception's text is: its own, else the fixed text of its number.
std::string messageTextOf(const Object& exception) {
    if (exception.named[kSlotText] != kNil) return stringSlot(exception.named[kSlotText]);
    return errorText(numberOf(exception));
}

// A new exception of cls for a failure of the language.
OopType newException(OopType cls, const SendFailure& failure) {
    const OopType made = newInstance(cls);
    const std::string text =
        failure.code == ErrorCode::kSignalled
            ? failure.detail
            : std::string(errorText(failure.code)) + (failure.detail.empty() ? "" : ": " + failure.detail);
    Object* object = writable(made);
    object->named[kSlotText] = newString(text);
    object->named[kSlotNumber] = integerOop(static_cast<int64_t>(failure.code));
    object->named[kSlotArguments] = newArray(failure.args);
    return made;
}

// The error an exception stops the execution with when no one takes it: its number, its text
// (after the fixed text of its number, which the error puts first) and its arguments.
SendFailure raisedBy(OopType exception) {
    const Object& object = *lookup(exception);
    const ErrorCode code = numberOf(object);
    std::string detail = object.named[kSlotText] == kNil ? "" : stringSlot(object.named[kSlotText]);
    const std::string fixed = errorText(code);
    if (code != ErrorCode::kSignalled && detail.rfind(fixed, 0) == 0)
        detail.erase(0, detail.size() == fixed.size() ? fixed.size() : fixed.size() + 2);
    std::vector<OopType> args;
    elementsOf(object.named[kSlotArguments], &args);
    return {code, detail, args};
}

// What a handler makes (the exception, its text) takes a reference at once, even while another
// process holds the file's lock: the failed instruction cannot be sent again.
class NotWaiting {
public:
    explicit NotWaiting(Session* session) : session_(session), waits_(session && session->waitsAtPolls) {
        if (session_) session_->waitsAtPolls = false;
    }
    NotWaiting(const NotWaiting&) = delete;
    NotWaiting& operator=(const NotWaiting&) = delete;
    ~NotWaiting() {
        if (session_) session_->waitsAtPolls = waits_;
    }

private:
    Session* session_;
    bool waits_;
};

// What comes here to act on the process: a ^ through ensure: or ifCurtailed: frames (to the home
// of the block on top), the end of a block an unwind ran, and the exception's protocol.
const char* const kActions[] = {"^", "_unwound", "signal", "return:", "retry", "resume:", "pass", "outer"};
enum { kNonLocalReturn, kUnwound, kSignal, kReturn, kRetry, kResume, kPass };

class Handlers {
public:
    Handlers(Process& p, ExecutionState& exec, SendFailure* failure) : p_(p), exec_(exec), failure_(failure) {}

    Handled failed() {
        prune(p_);
        if (failure_->code == ErrorCode::kHandlerAction) return action();
        const OopType cls = classOfFailure(failure_->code);
        if (!cls) return Handled::No;
        return signal(newException(cls, *failure_), p_.frames.size());
    }

private:
    std::vector<OopType>& st() { return p_.stack; }

    // What the protocol asked of an exception that no handler is running for (or, _unwound, outside
    // an unwind) is an error of its own.
    Handled notHandled() {
        *failure_ = {ErrorCode::kBadArgument,
                     "#" + failure_->detail + " to an exception that no handler is running for",
                     {failure_->args[0]}};
        return signal(newException(classOfFailure(ErrorCode::kBadArgument), *failure_), p_.frames.size());
    }

    // Hands the exception to the on:do: below `from` that takes it, its handler block running on
    // top; else the execution stops with the error it raises.
    Handled signal(OopType exception, size_t from) {
        const long at = findHandler(p_, from, lookup(exception)->cls);
        if (at < 0) {
            *failure_ = raisedBy(exception);
            return Handled::No;
        }
        const Frame& onDo = p_.frames[static_cast<size_t>(at)];
        Handling h;
        h.exception = exception;
        h.onDo = onDo.id;
        h.signalFrame = p_.frames.back().id;
        h.signalStack = st().size();
        const OopType handlerBlock = st()[onDo.base + 1];
        st().push_back(exception);
        st().push_back(handlerBlock);
        if (!enterMethod(p_, exec_, *guards().handle, exception, failure_)) return Handled::No;
        h.handler = p_.frames.back().id;
        p_.handlers.handling.push_back(h);
        return Handled::Going;
    }

    // signal sent to an exception: a new one gets its number and, as its arguments, itself and
    // its text.
    Handled signalMade(OopType exception) {
        Object* object = writable(exception);
        if (object->named[kSlotNumber] == kNil) {
            object->named[kSlotNumber] = integerOop(static_cast<int64_t>(numberOfClass(object->cls)));
            object->named[kSlotArguments] = newArray({exception, object->named[kSlotText]});
        }
        return signal(exception, p_.frames.size());
    }

    Handled action() {
        const OopType receiver = failure_->args[0];
        const OopType argument = failure_->args.size() > 1 ? failure_->args[1] : kNil;
        size_t asked = 0;
        while (asked < std::size(kActions) && failure_->detail != kActions[asked]) ++asked;
        switch (asked) {
            case kNonLocalReturn:
                return unwindTo({0, p_.frames.back().home, UnwindAction::Return, receiver, 0});
            case kUnwound:
                return unwound();
            case kSignal:
                return signalMade(receiver);
            default:
                break;
        }
        Handling* h = handlingOf(p_, receiver);
        if (!h) return notHandled();
        switch (asked) {
            case kReturn:
                return unwindTo({0, h->onDo, UnwindAction::Return, argument, 0});
            case kRetry:
                return unwindTo({0, h->onDo, UnwindAction::Retry, kNil, 0});
            case kResume:
                return unwindTo({0, h->signalFrame, UnwindAction::Resume, argument, h->signalStack});
            default:
                return passOn(*h, asked == kPass);
        }
    }

    // pass and outer: to the handlers outside this one's on:do:. Resumed there, pass answers at
    // the place of the failure, outer where it was sent.
    Handled passOn(const Handling& h, bool pass) {
        const Handling passed = h;
        const size_t before = p_.handlers.handling.size();
        const Handled outcome = signal(passed.exception, static_cast<size_t>(frameIndex(p_, passed.onDo)));
        if (pass && p_.handlers.handling.size() > before) {
            p_.handlers.handling.back().signalFrame = passed.signalFrame;
            p_.handlers.handling.back().signalStack = passed.signalStack;
        }
        return outcome;
    }

    // An ensure: or ifCurtailed: block run by an unwind has ended: the unwind goes on.
    Handled unwound() {
        if (p_.handlers.unwinds.empty() || p_.handlers.unwinds.back().frame != p_.frames.back().id) return notHandled();
        const Unwinding u = p_.handlers.unwinds.back();
        p_.handlers.unwinds.pop_back();
        return unwindTo(u);
    }

    // Runs the topmost pending ensure: or ifCurtailed: block above the target, in a frame of
    // _unwind; with none left, acts.
    Handled unwindTo(Unwinding u) {
        for (size_t i = p_.frames.size(); i-- > 0;) {
            Frame& guard = p_.frames[i];
            if (guard.id == u.target) return act(u, i);
            if (!pendingGuard(guard)) continue;
            ++guard.pc;  // its block runs now, and never again
            p_.frames.resize(i + 1);
            st().resize(guard.base + static_cast<size_t>(guard.scope->numLocals));
            const OopType block = st()[guard.base];
            st().push_back(block);
            if (!enterMethod(p_, exec_, *guards().unwind, block, failure_)) return Handled::No;
            u.frame = p_.frames.back().id;
            p_.handlers.unwinds.push_back(u);
            prune(p_);
            return Handled::Going;
        }
        return notHandled();  // never: a record's frames are gone with it
    }

    Handled act(const Unwinding& u, size_t target) {
        Frame& f = p_.frames[target];
        Handled outcome = Handled::Going;
        switch (u.action) {
            case UnwindAction::Return: {
                if (target == 0) {
                    p_.frames.clear();
                    st().assign(1, u.value);
                    return Handled::Ended;
                }
                const size_t receiverAt = f.base - 1;
                p_.frames.resize(target);
                st().resize(receiverAt);
                st().push_back(u.value);
                break;
            }
            case UnwindAction::Retry:
                p_.frames.resize(target + 1);
                st().resize(f.base + static_cast<size_t>(f.scope->numLocals));
                f.pc = f.scope->entry;
                break;
            case UnwindAction::Resume:
                p_.frames.resize(target + 1);
                st().resize(u.stack);
                st().push_back(u.value);
                break;
        }
        prune(p_);
        return outcome;
    }

    Process& p_;
    ExecutionState& exec_;
    SendFailure* failure_;
};

// What a handler block sends to an exception that needs the process: it fails on purpose, and
// the interpreter hands it to handleFailure.
Outcome askTheProcess(const Message& m) {
    *m.failure = {ErrorCode::kHandlerAction, m.selector, {m.receiver}};
    if (!m.args.empty()) m.failure->args.push_back(m.args[0]);
    return Outcome::Failed;
}

Outcome classSideMethod(const Message& m) {
    if (m.is("errorNumber")) return m.answer(integerOop(static_cast<int64_t>(numberOfClass(m.receiver))));
    if (!m.is("signal") && !m.is("signal:")) return Outcome::NotMine;
    const OopType exception = newInstance(m.receiver);
    if (m.is("signal:")) writable(exception)->named[kSlotText] = m.args[0];
    *m.failure = {ErrorCode::kHandlerAction, "signal", {exception}};
    return Outcome::Failed;
}

Outcome instanceMethod(const Message& m, const Object& exception) {
    if (m.is("messageText")) return m.answer(newString(messageTextOf(exception)));
    if (m.is("errorNumber")) return m.answer(integerOop(static_cast<int64_t>(numberOf(exception))));
    if (m.is("arguments"))
        return m.answer(exception.named[kSlotArguments] == kNil ? newArray({}) : exception.named[kSlotArguments]);
    if (m.is("isResumable")) return m.answer(kTrue);
    if (m.is("messageText:")) {
        writable(m.receiver)->named[kSlotText] = m.args[0];
        return m.answer(m.args[0]);
    }
    for (size_t i = kSignal; i < std::size(kActions); ++i)
        if (m.is(kActions[i])) return askTheProcess(m);
    return Outcome::NotMine;
}

}  // namespace

Outcome exceptionMethod(const Message& m) {
    if (m.is("_unwound")) return askTheProcess(m);
    const Object* object = isHeapRef(m.receiver) ? lookup(m.receiver) : nullptr;
    if (!object) return Outcome::NotMine;
    // ZeroDivide, KeyNotFound: a set of the two, which takes an error of either (of what else it
    // holds, nothing).
    if (m.is(",") && (object->cls == exceptionSetClass() || isExceptionClass(m.receiver))) {
        const OopType set = newInstance(exceptionSetClass());
        writable(set)->oops = {m.receiver, m.args[0]};
        return m.answer(set);
    }
    if (object->cls == kClassClass) return isExceptionClass(m.receiver) ? classSideMethod(m) : Outcome::NotMine;
    if (!inheritsFrom(object->cls, exceptionClass())) return Outcome::NotMine;
    return instanceMethod(m, *object);
}

Handled handleFailure(Process& p, ExecutionState& exec, SendFailure* failure) {
    NotWaiting notWaiting(currentSession());
    return Handlers(p, exec, failure).failed();
}

bool unwindsThrough(const Process& p, size_t home) {
    for (size_t i = p.frames.size(); i-- > home + 1;)
        if (pendingGuard(p.frames[i])) return true;
    return false;
}

void handlerReferences(const HandlerState& state, std::vector<OopType>* out) {
    for (const Handling& h : state.handling) out->push_back(h.exception);
    for (const Unwinding& u : state.unwinds) out->push_back(u.value);
}

}  // namespace zafdb
