// Product, start-up, sessions and error hand-over.
#include <cstdlib>
#include <cstring>

#include "database.h"
#include "table/operations.h"

namespace zafdb {

// Builds the one Database of the process on first use and manages who is logged in to it. opInit
// and opSetNet have to come before opLogin, which otherwise refuses with kNotInitialized or
// kNoServer. A login adds an entry to sessions and makes it current; current and currentSession
// change together, and the operations that need a session reach it through requireSession.
// Failures are left as pending errors, which opPollError hands out one at a time.
static constexpr const char* kDefaultUser = "zafuser";
static constexpr const char* kDefaultPassword = "zafpass";

// Accounts: the default one, then "user:password;user:password" from ZAF_STANDIN_ACCOUNTS.
static void loadAccounts(Database& d) {
    // Goes in first, so an entry of the same name in the setting replaces its password.
    d.accounts[kDefaultUser] = kDefaultPassword;
    const char* setting = std::getenv("ZAF_STANDIN_ACCOUNTS");
    if (!setting) return;
    std::string all(setting);
    size_t start = 0;
    // For "a:b;c:d" (7 characters) start runs 0, 4, 8, and 8 ends the loop. An empty entry, as
    // after a final semicolon, has no colon and is skipped.
    while (start <= all.size()) {
        size_t end = all.find(';', start);
        if (end == std::string::npos) end = all.size();
        std::string entry = all.substr(start, end - start);
        size_t colon = entry.find(':');
        // The first colon splits the entry, so a password may hold colons but no semicolon; an
        // entry without a user name is dropped.
        if (colon != std::string::npos && colon > 0) d.accounts[entry.substr(0, colon)] = entry.substr(colon + 1);
        start = end + 1;
    }
}

Database& db() {
    // The initialiser runs once, even with several threads calling. Until it returns, its helpers
    // must work on the pointer passed to them: calling db() from inside would re-enter the
    // initialisation.
    static Database* instance = [] {
        auto* d = new Database();
        loadAccounts(*d);
        // For programs that cannot reach the settings, such as the shell and its tests.
        if (const char* polls = std::getenv("ZAF_STANDIN_POLLS_UNTIL_READY"))
            d->settings.pollsUntilReady = std::atoi(polls);
        if (const char* busy = std::getenv("ZAF_STANDIN_BUSY_TIMEOUT_MS"))
            d->settings.fileBusyTimeoutMs = std::atoi(busy);
        if (const char* steps = std::getenv("ZAF_STANDIN_STEP_LIMIT"))
            d->settings.executionStepLimit = std::atoll(steps);
        if (const char* cache = std::getenv("ZAF_STANDIN_FILE_CACHE_OBJECTS"))
            d->settings.fileCacheObjects = std::atoll(cache);
        if (const char* kindOfTrue = std::getenv("ZAF_STANDIN_KIND_OF_TRUE"))
            d->settings.kindOfTrue = std::atoi(kindOfTrue);
        bootstrapStore(*d);
        return d;
    }();
    return *instance;
}

Session* currentSession() {
    return db().current;
}

Session* requireSession(const char* operation) {
    Session* session = currentSession();
    if (!session) raise(ErrorCode::kNotLoggedIn, operation);
    return session;
}

int opProductCode() {
    return 1;
}

const char* opVersion() {
    return "6.9.2";
}

void opInitAppName(const char* name, int) {
    db().appName = name ? name : "";
}

int opInit() {
    db().initialized = true;
    return 1;
}

void opSetNet(const char* server, const char* netUser, const char*, const char* netService) {
    Database& d = db();
    d.server = server ? server : "";
    d.netUser = netUser ? netUser : "";
    d.netService = netService ? netService : "";
}

int opLogin(const char* user, const char* password) {
    Database& d = db();
    // Cleared before the checks, so a failed login leaves no session current; the earlier one
    // stays in sessions and can be selected again.
    d.currentSession = 0;
    d.current = nullptr;
    if (!d.initialized) {
        raise(ErrorCode::kNotInitialized, "ZafLogin");
        return 0;
    }
    if (d.server.empty()) {
        raise(ErrorCode::kNoServer);
        return 0;
    }
    auto account = d.accounts.find(user ? user : "");
    if (account == d.accounts.end() || !password || account->second != password) {
        raise(ErrorCode::kLoginFailed, user ? user : "");
        return 0;
    }
    // Opened before a session number is taken, so a file that fails to open leaves no half-made
    // session behind.
    std::unique_ptr<CommittedStore> file;
    if (namesAFile(d.server)) {
        StoreFailure failure;
        file = openDatabaseFile(d.server, failure);
        if (!file) {
            raise(failure.code, failure.detail);
            return 0;
        }
    }
    int number = d.nextSession++;
    Session& session = d.sessions[number];
    session.user = account->first;
    session.fileStore = std::move(file);
    // A session on a file owns its store through fileStore; the others share the database's
    // committed store.
    session.store = session.fileStore ? session.fileStore.get() : d.committed.get();
    session.base = session.store->latest();
    d.current = &session;
    d.currentSession = number;
    return 1;
}

int opCurrentSession() {
    return db().currentSession;
}

void opSelectSession(int session) {
    Database& d = db();
    auto found = d.sessions.find(session);
    if (found != d.sessions.end()) {
        d.currentSession = session;
        d.current = &found->second;
        return;
    }
    d.currentSession = 0;
    d.current = nullptr;
    raise(ErrorCode::kNoSuchSession, std::to_string(session));
}

void opEndSession() {
    Database& d = db();
    if (!requireSession("ZafEndSession")) return;
    // What the session did not commit ends with it.
    d.sessions.erase(d.currentSession);
    // The erase left current pointing at a destroyed session. retireUnread comes after it, so that
    // this session's base no longer holds old images back.
    d.currentSession = 0;
    d.current = nullptr;
    retireUnread();
}

void opStartDirtyTracking() {
    if (Session* session = requireSession("ZafStartDirtyTracking")) session->dirtyTracking = true;
}

int opPollError(ZafErrorRecord* error) {
    Database& d = db();
    Session* session = currentSession();
    std::optional<ZafErrorRecord>* slot = nullptr;
    // The session's own error goes out before the library's. A null record still discards the
    // error.
    if (session && session->pendingError)
        slot = &session->pendingError;
    else if (d.pendingError)
        slot = &d.pendingError;
    if (!slot) return 0;
    if (error) *error = **slot;
    slot->reset();
    return 1;
}

void opCheckErrors() {
    Session* session = requireSession("ZafCheckErrors");
    if (session && session->heldError) {
        ZafErrorRecord held = *session->heldError;
        session->heldError.reset();
        raiseRecord(held);
    }
}

}  // namespace zafdb

extern "C" ZAFRTL_API void zafStandInAddAccount(const char* user, const char* password) {
    if (user && password) zafdb::db().accounts[user] = password;
}
