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
#include <unordered_map>
#include <vector>

#include "code.h"
#include "handlers.h"
#include "objects/references.h"

namespace zafdb {

// A frame: a text, a method or a block running. Its variables are the process's stack slots
// from base on (arguments first, as the sender pushed them); a variable a block shares with it
// lives in its context, an object.
struct Frame {
    const Unit* unit = nullptr;
    const Scope* scope = nullptr;
    uint32_t pc = 0;
    uint32_t base = 0;
    OopType receiver = kNil;
    OopType context = kNil;  // its own context, else the one its block was made in; nil: none
    uint64_t id = 0;
    uint64_t home = 0;  // the frame a ^ answers from: its own for a method, its maker's for a block
};

// An integer past the small ones that a process computed and holds only on its stack, as one
// of its wide references (process.cpp): no object until it leaves the stack, then the one
// LargeInteger it became (boxed), whichever copy leaves.
struct WideInteger {
    int64_t value = 0;
    OopType boxed = 0;
    uint32_t moved = 0;  // while the stack's entries are renumbered: 1 + the new index
};

// A process: compiled code, where it has got to, and its stack. It runs until it ends or a
// send or a variable fails; a failed process keeps its place, and resuming it pushes the value the failed
// send or variable answers instead and runs on from the next instruction.
struct Process {
    OopType oop = 0;  // its Process object in the store, made when it first stops
    std::shared_ptr<const Unit> unit;
    std::vector<Frame> frames;
    std::vector<OopType> stack;
    std::vector<OopType> errorArgs;  // the arguments of the error it stopped at
    std::vector<WideInteger> wide;   // what its stack's wide references name
    uint64_t suspendedAt = 0;        // order of suspension, oldest first
    bool resumeWithValue = true;     // false when it stopped between instructions (a step limit)
    HandlerState handlers;           // the exceptions being handled and the unwinds under way
};

// What a Block object's code is: its session's own, as its text compiled there.
struct BlockCode {
    std::shared_ptr<const Unit> unit;
    int32_t scope = 0;
    uint64_t home = 0;  // the id of the frame of the method that made it
};

// A method of the user's own as the session compiled it: from the source it had then, for the
// class it was compiled for.
struct UserMethod {
    std::string source;
    OopType cls = 0;
    Method method;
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
    OopType result = kNil;                          // the last call's result; ZafPollResult hands out its address
    OopType resumeResult = kNil;                    // what the last ZafResume answered
    std::vector<OopType> rooted;                    // what the language has put into the session's roots
    std::unordered_map<OopType, BlockCode> blocks;  // the session's Block objects, by reference
    uint64_t frames = 0;                            // frames started, for their ids
    const Process* running = nullptr;               // the process running, rooted while it runs
    std::optional<Process> active;                  // the call's process while it has steps to run
    int64_t stepsLeft = 0;                          // before the step limit; counted only with one
    // Methods of the user's own compiled here, by their source strings; code recompiled from
    // a changed source keeps the code it replaced, which frames may still run.
    std::unordered_map<OopType, UserMethod> userMethods;
    std::vector<std::shared_ptr<const Unit>> replacedCode;
};

}  // namespace zafdb

#endif  // ZAFCLIENT_LANGUAGE_STATE_H
