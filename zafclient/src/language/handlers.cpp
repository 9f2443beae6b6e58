// Errors handled in the language. A failed send (or a send of the exception's protocol, which
// fails on purpose with kHandlerAction) comes here from the interpreter's loop, with the process
// standing right after it: a handler found on an on:do: below takes it and runs on top of those
// frames (in _handle:), so that resume: answers at the very place of the failure, as :continue
// does. return: and retry unwind to their on:do:, a ^ to its method, resume: to the failure,
// each running the pending ensure: and ifCurtailed: blocks on the way, topmost first, each in a
// frame of _unwind whose end goes on with the unwind.
#include "handlers.h"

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

// Drops what a non-local return, an unwind or a resume left behind: the records whose frames are gone.
void prune(Process& p) {
    std::erase_if(p.handlers.handling, [&](const Handling& h) { return frameIndex(p, h.handler) < 0; });
    std::erase_if(p.handlers.unwinds, [&](const Unwinding& u) { return frameIndex(p, u.frame) < 0; });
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

// Whether the first argument of an on:do: takes an exception of class cls.
bool takes(OopType selector, OopType cls) {
    if (isExceptionClass(selector)) return inheritsFrom(cls, selector);
    const Object* set = isHeapRef(selector) ? lookup(selector) : nullptr;
    if (!set || set->cls != exceptionSetClass()) return false;
    for (OopType each : set->oops)
        if (isExceptionClass(each) && inheritsFrom(cls, each)) return true;
    return false;
}

// The on:do: below frame index `from` (excluded) that takes the exception, skipping those whose
// handler is running and what lies between (an error inside a handler goes to the handlers
// outside its on:do:); -1 when none does.
long findHandler(const Process& p, size_t from, OopType cls) {
    uint64_t skipTo = 0;  // while skipping: the on:do: frame to skip down to
    for (size_t i = from; i-- > 0;) {
        const Frame& f = p.frames[i];
        for (const Handling& h : p.handlers.handling)
            if (h.handler == f.id && (skipTo == 0 || h.onDo < skipTo)) skipTo = h.onDo;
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

class Handlers {
public:
    Handlers(Process& p, ExecutionState& exec, SendFailure* failure) : p_(p), exec_(exec), failure_(failure) {}

    Handled failed() {
        prune(p_);
        if (failure_->code == ErrorCode::kHandlerAction) return action();
        const OopType cls = classOfFailure(failure_->code);
        if (!cls) return Handled::No;
        const OopType exception = newException(cls, *failure_);
        return signal(exception, p_.frames.size(), *failure_);
    }

private:
    std::vector<OopType>& st() { return p_.stack; }

    Handled error(ErrorCode code, std::string detail, std::vector<OopType> args) {
        *failure_ = {code, std::move(detail), std::move(args)};
        const OopType cls = classOfFailure(code);
        return signal(newException(cls, *failure_), p_.frames.size(), *failure_);
    }

    Handled notHandled(const std::string& selector) {
        return error(ErrorCode::kBadArgument, "#" + selector + " to an exception that no handler is running for",
                     {failure_->args[0]});
    }

    // Hands the exception to the on:do: below `from` that takes it, its handler block running on
    // top; else the execution stops with the error as it was raised.
    Handled signal(OopType exception, size_t from, const SendFailure& raised) {
        const long at = findHandler(p_, from, lookup(exception)->cls);
        if (at < 0) {
            *failure_ = raised;
            return Handled::No;
        }
        const Frame& onDo = p_.frames[static_cast<size_t>(at)];
        Handling h;
        h.exception = exception;
        h.onDo = onDo.id;
        h.signalFrame = p_.frames.back().id;
        h.signalStack = st().size();
        h.code = raised.code;
        h.detail = raised.detail;
        h.args = raised.args;
        const OopType handlerBlock = st()[onDo.base + 1];
        st().push_back(exception);
        st().push_back(handlerBlock);
        if (!enterMethod(p_, exec_, *guards().handle, exception, failure_)) return Handled::No;
        h.handler = p_.frames.back().id;
        p_.handlers.handling.push_back(std::move(h));
        return Handled::Going;
    }

    // A signal of an exception that came from the language itself: its number, text and arguments.
    Handled signalMade(OopType exception) {
        Object* object = writable(exception);
        const ErrorCode code = numberOf(*object);
        object->named[kSlotNumber] = integerOop(static_cast<int64_t>(code));
        const std::string text = object->named[kSlotText] == kNil ? "" : stringSlot(object->named[kSlotText]);
        SendFailure raised{code, text, {exception, object->named[kSlotText]}};
        if (const Handling* h = handlingOf(p_, exception)) raised = {h->code, h->detail, h->args};
        return signal(exception, p_.frames.size(), raised);
    }

    Handled action() {
        const std::string selector = failure_->detail;
        const OopType receiver = failure_->args[0];
        const OopType argument = failure_->args.size() > 1 ? failure_->args[1] : kNil;
        if (selector == "^") return nonLocalReturn(receiver);
        if (selector == "_unwound") return unwound();
        if (selector == "signal") return signalMade(receiver);
        Handling* h = handlingOf(p_, receiver);
        if (!h) return notHandled(selector);
        if (selector == "return:") return unwindTo({0, h->onDo, UnwindAction::Return, argument, 0});
        if (selector == "retry") return unwindTo({0, h->onDo, UnwindAction::Retry, kNil, 0});
        if (selector == "resume:")
            return unwindTo({0, h->signalFrame, UnwindAction::Resume, argument, h->signalStack});
        // pass and outer: the handlers outside this one's on:do:. Resumed there, pass answers
        // at the place of the failure, outer where it was sent.
        const long onDo = frameIndex(p_, h->onDo);
        const Handling passed = *h;
        const size_t before = p_.handlers.handling.size();
        const Handled outcome = signal(receiver, static_cast<size_t>(onDo), {passed.code, passed.detail, passed.args});
        if (selector == "pass" && p_.handlers.handling.size() > before) {
            p_.handlers.handling.back().signalFrame = passed.signalFrame;
            p_.handlers.handling.back().signalStack = passed.signalStack;
        }
        return outcome;
    }

    // ^ in a block through ensure: or ifCurtailed: frames: to the home of the block on top.
    Handled nonLocalReturn(OopType value) {
        return unwindTo({0, p_.frames.back().home, UnwindAction::Return, value, 0});
    }

    // An ensure: or ifCurtailed: block run by an unwind has ended: the unwind goes on.
    Handled unwound() {
        if (p_.handlers.unwinds.empty() || p_.handlers.unwinds.back().frame != p_.frames.back().id) {
            const OopType receiver = failure_->args[0];
            return error(ErrorCode::kNotUnderstood, className(classOf(receiver)) + " does not understand #_unwound",
                         {receiver, newSymbol("_unwound")});
        }
        const Unwinding u = p_.handlers.unwinds.back();
        p_.handlers.unwinds.pop_back();
        return unwindTo(u);
    }

    // Runs the topmost pending ensure: or ifCurtailed: block above the target, in a frame of
    // _unwind; with none left, acts.
    Handled unwindTo(Unwinding u) {
        const long target = frameIndex(p_, u.target);
        if (target < 0) return error(ErrorCode::kDeadMethodReturn, "the frame to unwind to has ended", {});
        for (size_t i = p_.frames.size(); i-- > static_cast<size_t>(target) + 1;) {
            Frame& guard = p_.frames[i];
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
        return act(u, static_cast<size_t>(target));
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

// ZeroDivide, KeyNotFound: a new set of the two (or more).
Outcome joined(const Message& m) {
    if (!isExceptionClass(m.args[0]) && classOf(m.args[0]) != exceptionSetClass())
        return m.wrongArgument("an exception class or an ExceptionSet");
    std::vector<OopType> classes;
    for (OopType each : {m.receiver, m.args[0]}) {
        const Object* object = lookup(each);
        if (object->cls == exceptionSetClass())
            classes.insert(classes.end(), object->oops.begin(), object->oops.end());
        else
            classes.push_back(each);
    }
    const OopType set = newInstance(exceptionSetClass());
    writable(set)->oops = std::move(classes);
    return m.answer(set);
}

Outcome classSideMethod(const Message& m) {
    if (m.is(",")) return joined(m);
    if (m.is("errorNumber")) return m.answer(integerOop(static_cast<int64_t>(numberOfClass(m.receiver))));
    if (!m.is("signal") && !m.is("signal:")) return Outcome::NotMine;
    const OopType exception = newInstance(m.receiver);
    if (m.is("signal:")) writable(exception)->named[kSlotText] = m.args[0];
    *m.failure = {ErrorCode::kHandlerAction, "signal", {exception}};
    return Outcome::Failed;
}

Outcome instanceMethod(const Message& m, const Object& exception) {
    if (m.is("messageText") || m.is("description")) return m.answer(newString(messageTextOf(exception)));
    if (m.is("errorNumber")) return m.answer(integerOop(static_cast<int64_t>(numberOf(exception))));
    if (m.is("arguments"))
        return m.answer(exception.named[kSlotArguments] == kNil ? newArray({}) : exception.named[kSlotArguments]);
    if (m.is("isResumable")) return m.answer(kTrue);
    if (m.is("messageText:")) {
        writable(m.receiver)->named[kSlotText] = m.args[0];
        return m.answer(m.args[0]);
    }
    static const char* const kAsked[] = {"signal", "return:", "retry", "pass", "outer", "resume:"};
    for (const char* asked : kAsked)
        if (m.is(asked)) return askTheProcess(m);
    return Outcome::NotMine;
}

}  // namespace

Outcome exceptionMethod(const Message& m) {
    if (m.is("_unwound")) return askTheProcess(m);
    const Object* object = isHeapRef(m.receiver) ? lookup(m.receiver) : nullptr;
    if (!object) return Outcome::NotMine;
    if (object->cls == kClassClass) return isExceptionClass(m.receiver) ? classSideMethod(m) : Outcome::NotMine;
    if (object->cls == exceptionSetClass() && m.is(",")) return joined(m);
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
    for (const Handling& h : state.handling) {
        out->push_back(h.exception);
        out->insert(out->end(), h.args.begin(), h.args.end());
    }
    for (const Unwinding& u : state.unwinds) out->push_back(u.value);
}

}  // namespace zafdb
