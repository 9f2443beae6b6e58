// A process: compiled code, where it has got to, and its stack. It runs until it ends or a
// send fails; a failed process keeps its place, and resuming it pushes the value the
// failed step answers instead and runs on from the next instruction.
#ifndef ZAFCLIENT_EXEC_PROCESS_H
#define ZAFCLIENT_EXEC_PROCESS_H

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "exec_code.h"
#include "exec_methods.h"

namespace zafdb {

struct Process {
    OopType oop = 0;  // its Process object in the store, made when it first stops
    std::shared_ptr<const Code> code;
    size_t pc = 0;
    std::vector<OopType> stack;
    std::vector<OopType> errorArgs;  // the arguments of the error it stopped at
    uint64_t suspendedAt = 0;        // order of suspension, oldest first
};

using Variables = std::map<std::string, OopType>;

// Runs p from where it stands. True with *result when it ends; false with *failure when a
// step fails, p then stands right after that step.
bool runProcess(Process& p, Variables& variables, OopType* result, SendFailure* failure);

// Every reference the process holds, for the session's roots.
void processReferences(const Process& p, std::vector<OopType>* out);

}  // namespace zafdb

#endif  // ZAFCLIENT_EXEC_PROCESS_H
