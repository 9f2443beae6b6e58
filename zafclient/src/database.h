// The embedded object database: one process-wide instance behind the operation table.
#ifndef ZAFCLIENT_DATABASE_H
#define ZAFCLIENT_DATABASE_H

#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <unordered_map>
#include <vector>

#include "errors.h"
#include "language/state.h"
#include "references.h"
#include "zafrtl.h"
#include "zafstandin.h"

namespace zafdb {

// New objects are numbered from this slot on, clear of every fixed reference.
constexpr uint32_t kFirstFreeSlot = 2048;

// Object formats, as ZafObjInfo.bits carries them.
enum Format : uint8_t { kPointers = 0, kBytes = 1, kFormat2 = 2 };

struct Object {
    OopType cls = kObjectClass;
    uint8_t format = kPointers;
    std::vector<OopType> named;
    std::vector<OopType> oops;    // indexed part of pointer formats
    std::vector<uint8_t> bytes;   // indexed part of the byte format
    uint32_t collectionMark = 0;  // the number of the last collection that found it live
};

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
    // Objects by slot (reference >> 2). A map, so that an Object& stays valid while others are
    // made; slots are never reused, so a gone object's reference stays an error.
    std::unordered_map<uint32_t, Object> heap;
    uint32_t nextSlot = kFirstFreeSlot;
    uint32_t firstClientSlot = 0;  // slots below it hold what bootstrapStore made
    std::map<std::string, OopType> classesByName;
    std::map<std::string, OopType> symbols;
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
// The record raise would leave pending, for an error held until it is due.
ZafErrorRecord errorRecord(ErrorCode code, const std::string& detail = std::string(), OopType context = kNil,
                           const std::vector<OopType>& args = {});

// Refuses an operation outside a session: raises kNotLoggedIn and answers null.
Session* requireSession(const char* operation);

// Object store core.
bool isImmediate(OopType oop);
bool isHeapRef(OopType oop);
Object* lookup(OopType oop);  // null when the reference names no object
Object* lookupOrRaise(OopType oop, const char* operation);
OopType allocate(Object object);
OopType classOf(OopType oop);  // immediates included; 0 for no object
// An object made at start-up: the fixed classes and objects, their names and histories. The
// store owns them; clients may read them but never change them.
bool isFixedObject(OopType oop);
bool isClass(OopType oop);
bool inheritsFrom(OopType cls, OopType ancestor);  // cls is ancestor or one of its subclasses
// Records a changed object in the current session's dirty list (once), when tracking is on.
void recordChange(OopType oop);
void bootstrapStore(Database& d);  // the fixed classes and objects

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
