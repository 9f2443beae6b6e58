// client_steps: a database file made by one session, committed to, and found by the next; on
// Windows that is the SQLite compiled into the client library.
#include <unistd.h>

#include <cinttypes>
#include <cstdio>
#include <string>

#include "client_steps.h"

namespace {

// The file and what SQLite keeps beside it while it is open.
void removeDatabaseFile(const std::string& path) {
    for (const char* suffix : {"", "-wal", "-shm"}) std::remove((path + suffix).c_str());
}

void login() {
    line("ZafLogin(zafuser, ****) = %d", run.zaf->ZafLogin("zafuser", "zafpass"));
    pollError();
}

}  // namespace

void runDatabaseFile() {
    // A name with a path separator names a file; the folder is the run's own, the name its own.
    const std::string path = "./client-steps-" + std::to_string(getpid()) + ".zafdb";
    removeDatabaseFile(path);
    run.zaf->ZafSetNet(path.c_str(), "", "", "");
    line("ZafSetNet(a database file)");
    login();
    execute("pair := Array new: 2. pair at: 1 put: 6. pair at: 2 put: 7. Globals at: #pair put: pair. System commit");
    execute("(Globals at: #pair) at: 1 put: 8. System abort");
    run.zaf->ZafEndSession();
    pollError();
    login();
    const OopType product = execute("(pair at: 1) * (pair at: 2)");
    line("  ZafIntOf = %" PRId32, run.zaf->ZafIntOf(product));
    check(run.zaf->ZafIntOf(product) == 42,
          "the committed pair, without the aborted change, found by the next session");
    run.zaf->ZafEndSession();
    pollError();
    removeDatabaseFile(path);
}
