// Running a process (state.h) from where it stands.
#ifndef ZAFCLIENT_LANGUAGE_PROCESS_H
#define ZAFCLIENT_LANGUAGE_PROCESS_H

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "methods.h"
#include "state.h"

namespace zafdb {

// Frames a process may stack: a recursion deeper than this is an error, never a crash (frames
// live in the process, not on the machine's stack).
constexpr size_t kMaxFrames = 100000;

// A process about to run a unit's text from its start, its frame's variables nil.
Process processOf(ExecutionState& exec, std::shared_ptr<const Unit> unit);

// How long one slice of an execution runs, at the most (give or take a few steps): a poll
// that runs one stays well under a millisecond.
constexpr int64_t kSliceMicroseconds = 500;

enum class Run {
    Ended,    // *result holds what it answers
    Failed,   // *failure says why; p stands right after the instruction that failed
    Paused,   // its slice is over; p stands at its next instruction
    Waiting,  // another process holds the file's lock: p stands at the instruction that waits,
              // *failure says what it is once the wait is given up
};

// Runs p from where it stands: to its end (Ended, *result), to a failed send or variable
// (Failed, *failure; p then stands right after it), or, when sliced, until its slice is over
// (Paused). Past the session's steps left (when the step limit is set) it fails with kStepLimit.
Run runProcess(Process& p, ExecutionState& exec, bool sliced, OopType* result, SendFailure* failure);

// Starts a frame of method for receiver, which the stack holds under the method's arguments;
// false with *failure when the process holds too many frames.
bool enterMethod(Process& p, ExecutionState& exec, const Method& method, OopType receiver, SendFailure* failure);

// Gives up the instruction p waits at as one that failed: p then stands right after it, its
// operands taken from the stack.
void stepPastWait(Process& p);

// The value a stack slot of p holds as any object may hold it: a wide integer (one computed
// past the small ones, kept unboxed while it stays on the stack) becomes its LargeInteger.
// Whatever takes a value off the stack into an object, a variable outside the frame or an
// answer goes through this.
OopType boxedValue(Process& p, OopType value);

// Every reference the process holds, for the session's roots.
void processReferences(const Process& p, std::vector<OopType>* out);

// Blocks (blocks.cpp): a new Block object for a block literal run in frame f, and the code of
// a Block object of the session (null for anything else, or a block of another session).
OopType makeBlock(ExecutionState& exec, const Frame& f, int32_t scope);
const BlockCode* blockCode(ExecutionState& exec, OopType block);
// Forgets the code of Block objects that a collection took.
void forgetCollectedBlocks(ExecutionState& exec);
// A new context for a frame of scope, enclosed by outer.
OopType newContext(const Scope& scope, OopType outer);

// The language's own methods (prelude.cpp): the method a class (or a superclass) has for a
// selector in the language's source, or null.
const Method* preludeMethod(OopType cls, const std::string& selector);
// The same at that class alone.
const Method* preludeMethodAt(OopType cls, const std::string& selector);

// Collects garbage during a long run, the running process among the roots (execution.cpp).
void collectWhileRunning(const Process& p);

// Whether a selector asks for an execution with values bound to names (bound.cpp): the pair
// #executeNamed:value: once per name.
bool isBoundExecution(const std::string& selector);

// The code of source's text with the names and values of args (count of them, in pairs)
// bound; false with *failure when source is no string, a name is wrong, or the text does not
// compile.
bool compileBound(OopType source, const OopType* args, int32_t count, Unit* unit, SendFailure* failure);

}  // namespace zafdb

#endif  // ZAFCLIENT_LANGUAGE_PROCESS_H
