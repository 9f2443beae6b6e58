// Errors handled in the language: on:do:, ensure:, ifCurtailed: and the exception's protocol
// (return:, retry, pass, resume:, signal). A handler runs on top of the frames that failed, so
// that resume: can answer at the very place of the failure; return: and retry unwind to their
// on:do:, running the ensure: and ifCurtailed: blocks on the way, topmost first.
#ifndef ZAFCLIENT_LANGUAGE_HANDLERS_H
#define ZAFCLIENT_LANGUAGE_HANDLERS_H

#include <cstdint>
#include <vector>

#include "errors.h"
#include "zafrtl.h"

namespace zafdb {

struct Process;
struct ExecutionState;
struct SendFailure;

// An exception whose handler block is running.
struct Handling {
    OopType exception = 0;
    uint64_t onDo = 0;         // the frame of the on:do: that took it
    uint64_t handler = 0;      // the frame that runs its handler block: while it lives, so does this
    uint64_t signalFrame = 0;  // the frame on top where it was signalled, and the stack's size there
    size_t signalStack = 0;
};

enum class UnwindAction : uint8_t { Return, Retry, Resume };

// An unwind that stopped to run an ensure: or ifCurtailed: block, in the frame `frame`: it goes on
// once that block has run.
struct Unwinding {
    uint64_t frame = 0;
    uint64_t target = 0;  // the frame it unwinds to
    UnwindAction action = UnwindAction::Return;
    OopType value = 0;
    size_t stack = 0;  // Resume: the stack's size at the place of the failure
};

struct HandlerState {
    std::vector<Handling> handling;  // innermost last
    std::vector<Unwinding> unwinds;  // innermost last
};

enum class Handled { No, Going, Ended };

// After a failed instruction (p right after it, *failure saying why): a handler takes the error
// (Going), a handler's action goes on (Going) or ends the process (Ended: its answer on the
// stack), or no one takes it (No, *failure the error that stops the execution).
Handled handleFailure(Process& p, ExecutionState& exec, SendFailure* failure);

// Whether a ^ to the frame at index `home` passes an ensure: or ifCurtailed: whose block has yet to run.
bool unwindsThrough(const Process& p, size_t home);

void handlerReferences(const HandlerState& state, std::vector<OopType>* out);

}  // namespace zafdb

#endif  // ZAFCLIENT_LANGUAGE_HANDLERS_H
