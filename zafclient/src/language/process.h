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

enum class Run {
    Ended,    // *result holds what it answers
    Failed,   // *failure says why; p stands right after the instruction that failed
    Waiting,  // another process holds the file's lock: p stands at the instruction that waits,
              // *failure says what it is once the wait is given up
};

// Runs p from where it stands.
Run runProcess(Process& p, Variables& variables, OopType* result, SendFailure* failure);

// Gives up the instruction p waits at as one that failed: p then stands right after it, its
// operands taken from the stack.
void stepPastWait(Process& p);

// Every reference the process holds, for the session's roots.
void processReferences(const Process& p, std::vector<OopType>* out);

// Whether a selector asks for an execution with values bound to names (bound.cpp): the pair
// #executeNamed:value: once per name.
bool isBoundExecution(const std::string& selector);

// The code of source's text with the names and values of args (count of them, in pairs)
// bound; false with *failure when source is no string, a name is wrong, or the text does not
// compile.
bool compileBound(OopType source, const OopType* args, int32_t count, Code* code, SendFailure* failure);

}  // namespace zafdb

#endif  // ZAFCLIENT_LANGUAGE_PROCESS_H
