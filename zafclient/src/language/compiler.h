// What the parser builds while it reads a text, and the steps that turn it into a unit: the
// scopes and their variables, the inlining of control flow, and where each variable lives.
#ifndef ZAFCLIENT_LANGUAGE_COMPILER_H
#define ZAFCLIENT_LANGUAGE_COMPILER_H

#include <string>
#include <vector>

#include "code.h"

namespace zafdb {

struct BuildVar {
    std::string name;  // empty for a loop's hidden counter and limit
    int scope = 0;
    bool argument = false;
    int32_t argIndex = 0;
    bool captured = false;  // read or assigned by a block other than its own scope's
    int32_t slot = 0;       // its frame slot, or its context slot when captured
};

struct BuildScope {
    int parent = -1;
    std::vector<int> vars;
    int32_t numArgs = 0;
    bool inlined = false;
    size_t makeAt = 0, trailerAt = 0;  // a block's MakeBlock and its closing Return
    int32_t sourceStart = 0, sourceEnd = 0;
};

// A variable's use: the instruction (its var, or var2 when second) and the scope it is read in.
struct BuildRef {
    size_t instruction;
    bool second;
    int var;
    int scope;
};

struct Build {
    Unit* unit = nullptr;
    std::vector<BuildScope> scopes;
    std::vector<BuildVar> vars;
    std::vector<BuildRef> refs;
};

bool isReservedName(const std::string& name);
Special specialOf(const std::string& selector);

void openTopScope(Build& build, int32_t sourceSize);
int openBlockScope(Build& build, int outer, int32_t sourceStart);
int declareVariable(Build& build, int scope, const std::string& name, bool argument);
// The variable a name means in scope (the innermost declaration), or -1.
int findVariable(const Build& build, int scope, const std::string& name);
// Records the use of a variable (var >= 0) or of the session variable of that name by the
// instruction at `instruction`.
void referTo(Build& build, int scope, const std::string& name, int var, size_t instruction);

// A block's header (MakeBlock and slots that inlining may fill) and its trailer.
void emitBlockHeader(Build& build, int scope, int32_t args);
void emitBlockTrailer(Build& build, int scope, int32_t closingPosition);

// Turns a send of control flow whose blocks are literals into jumps; false when the send
// stays a send.
bool inlineControl(Build& build, const std::string& selector, size_t receiverAt, const std::vector<size_t>& argsAt);

// Places every variable, turns returns into what their scopes make them, drops what inlining
// left unused and fills the unit's scopes.
void finishUnit(Build& build);

}  // namespace zafdb

#endif  // ZAFCLIENT_LANGUAGE_COMPILER_H
