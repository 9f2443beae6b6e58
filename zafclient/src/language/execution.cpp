// The execution operations: starting work, polling for its result, resuming a suspended
// process. A start runs the work at once; its result, or its error, is handed over only when
// the session polls for it (after pollsUntilReady polls that answer "running"). Until then a
// failed call's error is held, and ZafCheckErrors makes it pending early.
#include <algorithm>
#include <chrono>

#include "compiler.h"
#include "database.h"
#include "objects/object_args.h"
#include "objects/values.h"
#include "process.h"
#include "sessions/collect.h"
#include "table/operations.h"

namespace zafdb {

namespace {

// ZafPollResult's answers besides ZAF_RESULT_READY.
constexpr int kNothingInProgress = 0;
constexpr int kStillRunning = 1;
// ZafResume's replacement that means "no replacement": the failed instruction answers nil.
constexpr OopType kNoReplacement = 1;
// Suspended processes a session keeps; past this the oldest is dropped, so that a client
// that never resumes its failures does not hold ever more objects.
constexpr size_t kMaxSuspended = 16;

// The session's roots hold exactly the references of the engine's state.
void refreshRoots(Session& session) {
    ExecutionState& exec = session.execution;
    std::vector<OopType> held = {exec.result, exec.resumeResult};
    for (const auto& variable : exec.variables) held.push_back(variable.second);
    for (const auto& entry : exec.suspended) processReferences(entry.second, &held);
    if (exec.running) processReferences(*exec.running, &held);
    if (exec.active) processReferences(*exec.active, &held);
    if (exec.waiting) processReferences(*exec.waiting, &held);
    for (OopType oop : exec.rooted) session.roots.erase(oop);
    exec.rooted.clear();
    for (OopType oop : held) {
        if (isHeapRef(oop) && session.roots.insert(oop).second) exec.rooted.push_back(oop);
    }
}

// Collects when due, and forgets the code of the blocks it took.
void collectNow(Session& session) {
    const uint32_t before = db().collections;
    collectIfDue();
    if (db().collections != before) forgetCollectedBlocks(session.execution);
}

// Keeps a failed process for ZafResume; answers the error, whose context is the process.
// The oldest is dropped to make room; the collector takes it once nothing reaches it. An error
// that ends the transaction's attempt keeps nothing: its context is nil.
ZafErrorRecord suspend(ExecutionState& exec, Process process, const SendFailure& failure) {
    if (!isContinuable(failure.code)) return errorRecord(failure.code, failure.detail, kNil, failure.args);
    if (!process.oop) process.oop = newInstance(classNamed("Process"));
    process.errorArgs = failure.args;
    process.suspendedAt = ++exec.suspensions;
    OopType oop = process.oop;
    exec.suspended[oop] = std::move(process);
    if (exec.suspended.size() > kMaxSuspended) {
        auto oldest = std::min_element(exec.suspended.begin(), exec.suspended.end(), [](const auto& a, const auto& b) {
            return a.second.suspendedAt < b.second.suspendedAt;
        });
        exec.suspended.erase(oldest);
    }
    return errorRecord(failure.code, failure.detail, oop, failure.args);
}

// A process of a unit of one Return: resumed, it answers the replacement.
Process failedBeforeRunning(ExecutionState& exec) {
    auto unit = std::make_shared<Unit>();
    unit->scopes.resize(1);
    unit->code.resize(1);
    unit->code[0].op = Op::Return;
    return processOf(exec, std::move(unit));
}

// While an execution's process runs, what finds the file's lock held waits for it at the polls.
class WaitingAtPolls {
public:
    explicit WaitingAtPolls(Session& session) : session_(session) { session_.waitsAtPolls = true; }
    WaitingAtPolls(const WaitingAtPolls&) = delete;
    WaitingAtPolls& operator=(const WaitingAtPolls&) = delete;
    ~WaitingAtPolls() { session_.waitsAtPolls = false; }

private:
    Session& session_;
};

// True once the call has waited for another process's lock for the busy timeout, from the
// first poll that found it held.
bool waitedLongEnough(ExecutionState& exec) {
    using Clock = std::chrono::steady_clock;
    const Clock::time_point now = Clock::now();
    if (!exec.lockWaitSince) exec.lockWaitSince = now;
    return now - *exec.lockWaitSince >= std::chrono::milliseconds(busyTimeoutMs(db()));
}

// Runs the call's process from where it stands, for a slice: its result, its error held, or
// the process kept to run again at the next poll (its slice over, or waiting for the file's
// lock).
void runCall(Session& session, Process process) {
    ExecutionState& exec = session.execution;
    OopType result = kNil;
    SendFailure failure{};
    Run run = Run::Failed;
    {
        WaitingAtPolls waiting(session);
        run = runProcess(process, exec, true, &result, &failure);
    }
    if (run == Run::Waiting && waitedLongEnough(exec)) {
        stepPastWait(process);
        failure.detail += whatToDo(failure.code);
        run = Run::Failed;
    }
    if (run != Run::Waiting) exec.lockWaitSince.reset();
    exec.result = run == Run::Ended ? result : kNil;
    if (run == Run::Waiting) exec.waiting = std::move(process);
    if (run == Run::Paused) exec.active = std::move(process);
    if (run == Run::Failed) session.heldError = suspend(exec, std::move(process), failure);
    refreshRoots(session);
    collectNow(session);
}

void startCall(Session& session, Process process, const SendFailure* earlyFailure) {
    ExecutionState& exec = session.execution;
    // A new call replaces one whose result was never fetched, with its held error, and one
    // still running.
    session.heldError.reset();
    exec.active.reset();
    exec.waiting.reset();
    exec.lockWaitSince.reset();
    exec.callInProgress = true;
    exec.pollsLeft = std::max(0, db().settings.pollsUntilReady);
    exec.stepsLeft = db().settings.executionStepLimit;
    if (!earlyFailure) return runCall(session, std::move(process));
    exec.result = kNil;
    session.heldError = suspend(exec, std::move(process), *earlyFailure);
    refreshRoots(session);
    collectNow(session);
}

void startSource(Session& session, const std::string& source) {
    auto unit = std::make_shared<Unit>();
    CompileError error{};
    if (!compileSource(source, unit.get(), &error)) {
        SendFailure failure{error.code, "position " + std::to_string(error.position) + ": " + error.message, {}};
        startCall(session, failedBeforeRunning(session.execution), &failure);
        return;
    }
    startCall(session, processOf(session.execution, std::move(unit)), nullptr);
}

// A string's text executed with values bound to names: stack holds the string and the pairs.
void startBound(Session& session, const std::vector<OopType>& stack, int32_t count) {
    auto unit = std::make_shared<Unit>();
    SendFailure failure{};
    if (!compileBound(stack[0], stack.data() + 1, count, unit.get(), &failure))
        return startCall(session, failedBeforeRunning(session.execution), &failure);
    startCall(session, processOf(session.execution, std::move(unit)), nullptr);
}

}  // namespace

void collectWhileRunning(const Process&) {
    Session* session = currentSession();
    if (!session || !collectionDue()) return;
    refreshRoots(*session);
    collectNow(*session);
}

void opStartExecuteText(const char* source, OopType) {
    Session* session = requireSession("ZafStartExecuteText");
    if (!session) return;
    if (!source) return raise(ErrorCode::kBadArgument, "ZafStartExecuteText: no source text");
    startSource(*session, source);
}

void opStartExecuteOop(OopType source, OopType) {
    Session* session = requireSession("ZafStartExecuteOop");
    if (!session) return;
    if (!namesSomething(source)) {
        SendFailure failure{ErrorCode::kNoSuchObject, "ZafStartExecuteOop " + std::to_string(source), {}};
        return startCall(*session, failedBeforeRunning(session->execution), &failure);
    }
    std::string text;
    if (classOf(source) == kDoubleByteStringClass || !stringBytes(source, &text)) {
        SendFailure failure{ErrorCode::kWrongClass, "the source " + printString(source) + " is not a string", {source}};
        return startCall(*session, failedBeforeRunning(session->execution), &failure);
    }
    startSource(*session, text);
}

void opStartPerform(OopType receiver, const char* selector, const OopType* args, int32_t count) {
    Session* session = requireSession("ZafStartPerform");
    if (!session) return;
    if (!selector) return raise(ErrorCode::kBadArgument, "ZafStartPerform: no selector");
    const int32_t arity = selectorArity(selector);
    if (count != arity) {
        SendFailure failure{
            ErrorCode::kWrongArgumentCount,
            std::string("#") + selector + " takes " + std::to_string(arity) + ", given " + std::to_string(count),
            {}};
        return startCall(*session, failedBeforeRunning(session->execution), &failure);
    }
    auto unit = std::make_shared<Unit>();
    unit->scopes.resize(1);
    unit->code.resize(2);
    unit->code[0].op = Op::Send;
    unit->code[0].text = selector;
    unit->code[0].count = count;
    unit->code[0].special = specialOf(selector);
    unit->code[1].op = Op::Return;
    Process process = processOf(session->execution, std::move(unit));
    process.stack.push_back(receiver);
    if (count > 0) process.stack.insert(process.stack.end(), args, args + count);
    for (OopType oop : process.stack) {
        if (!namesSomething(oop)) {
            SendFailure failure{ErrorCode::kNoSuchObject, "ZafStartPerform " + std::to_string(oop), {}};
            return startCall(*session, failedBeforeRunning(session->execution), &failure);
        }
    }
    if (isBoundExecution(selector)) return startBound(*session, process.stack, count);
    startCall(*session, std::move(process), nullptr);
}

int opPollResult(OopType** result) {
    Session* session = requireSession("ZafPollResult");
    if (!session) return kNothingInProgress;
    ExecutionState& exec = session->execution;
    if (!exec.callInProgress) return kNothingInProgress;
    // A long execution runs a slice at each poll, and one waiting for the file's lock tries it
    // again, until it ends.
    if (exec.active || exec.waiting) {
        Process process = std::move(exec.active ? *exec.active : *exec.waiting);
        exec.active.reset();
        exec.waiting.reset();
        runCall(*session, std::move(process));
    }
    if (exec.active || exec.waiting) return kStillRunning;
    if (exec.pollsLeft > 0) {
        --exec.pollsLeft;
        return kStillRunning;
    }
    exec.callInProgress = false;
    if (session->heldError) {
        raiseRecord(*session->heldError);
        session->heldError.reset();
    }
    if (result) *result = &exec.result;
    return ZAF_RESULT_READY;
}

OopType opResume(OopType processOop, OopType replacement, int32_t, int32_t) {
    Session* session = requireSession("ZafResume");
    if (!session) return kNil;
    ExecutionState& exec = session->execution;
    auto found = exec.suspended.find(processOop);
    if (found == exec.suspended.end()) {
        raise(ErrorCode::kNotAProcess, std::to_string(processOop));
        return kNil;
    }
    if (replacement == kNoReplacement) replacement = kNil;
    if (!namesSomething(replacement)) {
        raise(ErrorCode::kNoSuchObject, "ZafResume replacement " + std::to_string(replacement));
        return kNil;
    }
    Process process = std::move(found->second);
    exec.suspended.erase(found);
    if (process.resumeWithValue) process.stack.push_back(replacement);
    OopType result = kNil;
    SendFailure failure{};
    // A resume answers the result itself: the process runs to its end (or its step limit) here,
    // and a lock held meanwhile is not waited for.
    exec.stepsLeft = db().settings.executionStepLimit;
    bool finished = runProcess(process, exec, false, &result, &failure) == Run::Ended;
    exec.resumeResult = finished ? result : kNil;
    if (!finished) raiseRecord(suspend(exec, std::move(process), failure));
    refreshRoots(*session);
    collectNow(*session);
    return exec.resumeResult;
}

}  // namespace zafdb
