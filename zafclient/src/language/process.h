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

// Runs p from where it stands. True with *result when it ends; false with *failure when a
// send or a variable fails, p then stands right after it.
bool runProcess(Process& p, Variables& variables, OopType* result, SendFailure* failure);

// Every reference the process holds, for the session's roots.
void processReferences(const Process& p, std::vector<OopType>* out);

}  // namespace zafdb

#endif  // ZAFCLIENT_LANGUAGE_PROCESS_H
