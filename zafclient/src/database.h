// The embedded object database: one process-wide instance behind the operation table.
#ifndef ZAFCLIENT_DATABASE_H
#define ZAFCLIENT_DATABASE_H

#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "committed/committed.h"
#include "errors.h"
#include "language/state.h"
#include "objects/references.h"
#include "objects/slot_set.h"
#include "zafrtl.h"
#include "zafstandin.h"

namespace zafdb {

// The fixed objects made at start are numbered from this slot on, clear of every fixed reference.
constexpr uint32_t kFirstFreeSlot = 2048;
// Clients' objects are numbered from this slot on, in memory and in every database file: well
// past the fixed objects' end, so that fixed objects added later leave files as they are.
constexpr uint32_t kFirstClientSlot = 4096;

struct Session {
    std::string user;
    bool dirtyTracking = false;
    std::optional<ZafErrorRecord> pendingError;  // handed over by ZafPollError
    std::optional<ZafErrorRecord> heldError;     // made pending by ZafCheckErrors
    std::set<OopType> exported;                  // the export set: kept for the client
    std::vector<OopType> changed;                // changed objects, in the order they first changed
    std::set<OopType> changedSet;                // the same, for the once-only test
    std::set<OopType> roots;                     // objects the session's own state holds (variables, processes)
    ExecutionState execution;                    // the language's state, which ends with the session
    bool waitsAtPolls = false;                   // an execution runs: a held file lock is waited for at its polls
    // The session's view: the database as committed at `base`, and over it the objects in `own`,
    // which are the ones the session made (its own until a commit publishes them) and its copies
    // of the committed objects it changed (`copies`, what a commit checks for conflicts).
    uint64_t base = 0;
    CommittedStore* store = nullptr;            // what the view reads: db().committed, or fileStore
    std::unique_ptr<CommittedStore> fileStore;  // the view of a database file, the session's own
    std::unordered_map<uint32_t, Object> own;
    std::unordered_set<uint32_t> copies;
    SlotSet seen;  // committed objects it read: others' changes to them are reported
};

struct Database {
    ZafStandInSettings settings{};
    std::map<std::string, std::string> accounts;
    bool initialized = false;
    std::string appName;
    std::string server, netUser, netService;
    std::map<int, Session> sessions;
    int currentSession = 0;
    Session* current = nullptr;  // the session numbered currentSession; every call asks for it
    int nextSession = 1;
    std::optional<ZafErrorRecord> pendingError;  // raised while no session is current
    // What every session's view reads; slots are never reused, so a gone object's reference
    // stays an error.
    std::unique_ptr<CommittedStore> committed = makeMemoryStore(kFirstFreeSlot);
    uint32_t firstClientSlot = 0;  // slots below it hold what bootstrapStore made
    uint32_t fixedEnd = 0;         // the slot after the last fixed object
    uint32_t localSlots = 0;       // objects of database files' views that never reach a file
    OopType globals = 0;           // the named roots, made by bootstrapStore
    std::map<std::string, OopType> classesByName;
    size_t allocationsSinceCollection = 0;  // the collector runs when enough have been made
    size_t liveAfterCollection = 0;
    uint32_t collections = 0;
};

Database& db();

// The current session, or null when none is current.
Session* currentSession();

// The arguments an error record holds at the most.
constexpr int32_t kMaxErrorArgs = static_cast<int32_t>(sizeof(ZafErrorRecord::args) / sizeof(OopType));

// Leaves a pending error in the current session, or in the library when none is current.
void raise(ErrorCode code, const std::string& detail = std::string(), OopType context = kNil,
           const std::vector<OopType>& args = {});
void raiseRecord(const ZafErrorRecord& record);
// Leaves kInternalError for an operation that failed inside ("ZafNewObject: out of memory");
// never throws and never allocates.
void raiseInternalError(const char* operation, const char* reason) noexcept;
// Leaves the error of a committed side that could not go on; never throws.
void raiseStoreFault(const StoreFault& fault) noexcept;
// The record raise would leave pending, for an error held until it is due.
ZafErrorRecord errorRecord(ErrorCode code, const std::string& detail = std::string(), OopType context = kNil,
                           const std::vector<OopType>& args = {});

// Refuses an operation outside a session: raises kNotLoggedIn and answers null.
Session* requireSession(const char* operation);

// The committed side the current session's view reads (the memory's when none is current).
CommittedStore& viewedStore();

// Object store core.
bool isImmediate(OopType oop);
bool isHeapRef(OopType oop);
// The object a reference names in the current session's view (the latest commit when none is
// current); null when it names none there. Read only: a change goes through writable.
const Object* lookup(OopType oop);
const Object* lookupOrRaise(OopType oop, const char* operation);
// The object to change, in the current session's view: a committed one is copied into the
// session at its first change. Null when the reference names no object. Call it only for a
// change that will be made, after every check: the copy is what a commit publishes.
Object* writable(OopType oop);
// Counts the changes through writable to objects of the byte format (strings, and the numbers
// kept as bytes): what an index whose keys are found by their contents built before a later
// count may no longer describe.
uint64_t byteChanges();
// A new object of the current session, its own until a commit publishes it.
OopType allocate(Object object);
// A new object that every view sees at once, whatever commit it reads: for values that never
// change and are one per name in the whole database (symbols).
OopType allocateShared(Object object);
OopType classOf(OopType oop);  // immediates included; 0 for no object
// An object made at start-up: the fixed classes and objects, their names and histories. The
// store owns them; clients may read them but never change them.
bool isFixedObject(OopType oop);
bool isClass(OopType oop);
bool inheritsFrom(OopType cls, OopType ancestor);  // cls is ancestor or one of its subclasses
// Records a changed object in the current session's dirty list (once), when tracking is on.
void recordChange(OopType oop);
void recordChangeIn(Session& session, OopType oop);

// A server name that is the path of a database file (it holds a slash; on Windows a backslash
// too); any other name is the database in this process's memory.
bool namesAFile(const std::string& server);
// The view of the database file at path for a new session; null with the failure when the file
// cannot be opened or is none of this library's.
std::unique_ptr<CommittedStore> openDatabaseFile(const std::string& path, StoreFailure& failure);
// How long a file's commit waits for another's lock: the setting, else five seconds.
int busyTimeoutMs(const Database& d);

// What a commit ended with: committed, refused with the conflicting references, or failed in
// the committed side (nothing committed, the view as it was).
struct SessionCommit {
    bool committed = false;
    std::vector<OopType> conflicts;
    std::optional<StoreFailure> failure;
};

// Transactions (sessions/transactions.cpp). A commit publishes every committed object the session
// changed and every object of its own that these reach, or nothing: refused with the conflicting
// references when another session committed a change to one of them since `base`. An abort
// drops the session's copies. Both move the view to the latest commit and record, as changed,
// what other sessions' commits changed that the session had seen. An abort answers the failure
// of a view that could not move (its copies are dropped all the same).
SessionCommit commitSession(Session& session);
std::optional<StoreFailure> abortSession(Session& session);
// The methods a session finds may have changed (its view moved, a method was compiled): the
// language's sends look theirs up again (language/user_methods.cpp).
void methodsChanged();
// Lets the committed store forget what no session's view reads any more.
void retireUnread();
// Keeps the objects a session numbered `session` holds of those it read from a database file
// within the setting fileCacheObjects; called as each call of the table ends, where no pointer
// to what a read answered is held. Never throws.
void limitReadObjects(int session) noexcept;
void bootstrapStore(Database& d);  // the fixed classes and objects
// How the fixed objects of the release whose fixed objects ended at fixedEnd lie in this
// library; empty for a release it does not know.
storage::FixedMap earlierFixedObjects(uint32_t fixedEnd);

// Class slots (1-based, as ZafReadSlot addresses them).
constexpr int kClassSlotName = 1;
constexpr int kClassSlotSuperclass = 2;
constexpr int kClassSlotFormat = 3;
constexpr int kClassSlotNamedSize = 4;
constexpr int kClassSlotIsCollection = 5;
constexpr int kClassSlotHistory = 12;
constexpr int kClassSlots = 12;

}  // namespace zafdb

#endif  // ZAFCLIENT_DATABASE_H
