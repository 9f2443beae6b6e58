// What the language keeps for a session, owned by the session (database.h): its variables,
// the processes that stopped at a failed send, and the call in progress. It ends with the
// session.
#ifndef ZAFCLIENT_LANGUAGE_STATE_H
#define ZAFCLIENT_LANGUAGE_STATE_H

#include <chrono>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "code.h"
#include "objects/references.h"

namespace zafdb {

// A process: compiled code, where it has got to, and its stack. It runs until it ends or a
// send or a variable fails; a failed process keeps its place, and resuming it pushes the value the failed
// send or variable answers instead and runs on from the next instruction.
struct Process {
    OopType oop = 0;  // its Process object in the store, made when it first stops
    std::shared_ptr<const Code> code;
    size_t pc = 0;
    std::vector<OopType> stack;
    std::vector<OopType> errorArgs;  // the arguments of the error it stopped at
    uint64_t suspendedAt = 0;        // order of suspension, oldest first
};

using Variables = std::map<std::string, OopType>;

struct ExecutionState {
    Variables variables;                   // live as long as the session
    std::map<OopType, Process> suspended;  // by their Process objects
    uint64_t suspensions = 0;
    bool callInProgress = false;
    int pollsLeft = 0;
    // The call's process while it waits for another process's lock on the file: each poll runs
    // it again from the instruction that waits, until the lock is free or the commit waited as
    // long as the busy timeout from lockWaitSince.
    std::optional<Process> waiting;
    std::optional<std::chrono::steady_clock::time_point> lockWaitSince;
    OopType result = kNil;        // the last call's result; ZafPollResult hands out its address
    OopType resumeResult = kNil;  // what the last ZafResume answered
    std::vector<OopType> rooted;  // what the language has put into the session's roots
};

}  // namespace zafdb

#endif  // ZAFCLIENT_LANGUAGE_STATE_H
