// The object store core: references, the heap, classes and the fixed objects.
#include "database.h"

namespace zafdb {

bool isImmediate(OopType oop) {
    return (oop & kImmediateBit) != 0;
}

bool isHeapRef(OopType oop) {
    return (oop & kHeapTagMask) == kHeapTag && oop > 1;
}

CommittedStore& viewedStore() {
    Session* session = db().current;
    return session ? *session->store : *db().committed;
}

// The committed image the session's view reads; a store that could not read it leaves why.
static const Object* readCommitted(Session& session, uint32_t slot) {
    const Object* object = session.store->read(slot, session.base);
    if (!object)
        if (std::optional<StoreFailure> failure = session.store->takeFailure()) raise(failure->code, failure->detail);
    return object;
}

const Object* lookup(OopType oop) {
    if (!isHeapRef(oop)) return nullptr;
    Database& d = db();
    const uint32_t slot = slotOf(oop);
    Session* session = d.current;
    if (!session) return d.committed->read(slot, d.committed->latest());
    if (!session->own.empty()) {
        auto mine = session->own.find(slot);
        if (mine != session->own.end()) return &mine->second;
    }
    const Object* object = readCommitted(*session, slot);
    // The fixed objects never change: only what others can change is worth remembering.
    if (object && slot >= d.firstClientSlot) session->seen.insert(slot);
    return object;
}

const Object* lookupOrRaise(OopType oop, const char* operation) {
    const Object* object = lookup(oop);
    if (!object) raise(ErrorCode::kNoSuchObject, std::string(operation) + " " + std::to_string(oop));
    return object;
}

static uint64_t byteChangeCount = 0;

uint64_t byteChanges() {
    return byteChangeCount;
}

// The object about to change: what it had built over its contents no longer holds.
static Object* changing(Object& object) {
    object.index.reset();
    if (object.format == kBytes) ++byteChangeCount;
    return &object;
}

Object* writable(OopType oop) {
    Database& d = db();
    Session* session = d.current;
    if (!session || !isHeapRef(oop)) return nullptr;
    const uint32_t slot = slotOf(oop);
    auto mine = session->own.find(slot);
    if (mine != session->own.end()) return changing(mine->second);
    const Object* committed = readCommitted(*session, slot);
    if (!committed) return nullptr;
    session->copies.insert(slot);
    session->seen.insert(slot);
    return changing(session->own.emplace(slot, *committed).first->second);
}

OopType allocate(Object object) {
    Database& d = db();
    Session* session = d.current;
    // Outside a session only the store's own tools make objects: every view sees them.
    if (!session) return allocateShared(std::move(object));
    const uint32_t slot = session->store->reserveSlot(session->waitsAtPolls);
    ++d.allocationsSinceCollection;
    session->own.emplace(slot, std::move(object));
    return heapRef(slot);
}

OopType allocateShared(Object object) {
    const uint32_t slot = db().committed->reserveSlot(false);
    db().committed->publish(slot, std::move(object));
    return heapRef(slot);
}

OopType classOf(OopType oop) {
    if (oop == kNil) return kUndefinedObjectClass;
    if (oop == kTrue || oop == kFalse) return kBooleanClass;
    if (isCharOop(oop)) return kCharacterClass;
    if (isSmallInt(oop)) return kSmallIntegerClass;
    const Object* object = lookup(oop);
    return object ? object->cls : 0;
}

bool isFixedObject(OopType oop) {
    return isHeapRef(oop) && slotOf(oop) < db().firstClientSlot;
}

bool isClass(OopType oop) {
    const Object* object = lookup(oop);
    return object && object->cls == kClassClass;
}

bool inheritsFrom(OopType cls, OopType ancestor) {
    // Bounded walk: a damaged superclass chain must not loop forever.
    for (int depth = 0; depth < 64 && cls != kNil && cls != 0; ++depth) {
        if (cls == ancestor) return true;
        const Object* object = lookup(cls);
        if (!object || object->cls != kClassClass) return false;
        cls = object->named[kClassSlotSuperclass - 1];
    }
    return false;
}

void recordChange(OopType oop) {
    if (Session* session = currentSession()) recordChangeIn(*session, oop);
}

void recordChangeIn(Session& session, OopType oop) {
    if (!session.dirtyTracking || !isHeapRef(oop)) return;
    if (session.changedSet.insert(oop).second) session.changed.push_back(oop);
}

// Start-up's objects are published at once: every view sees them, whatever commit it reads.
static OopType reserve(Database& d) {
    return heapRef(d.committed->reserveSlot(false));
}

static void putAt(Database& d, OopType oop, Object object) {
    d.committed->publish(slotOf(oop), std::move(object));
}

static OopType makeString(Database& d, const std::string& text) {
    Object string;
    string.cls = kStringClass;
    string.format = kBytes;
    string.bytes.assign(text.begin(), text.end());
    const OopType oop = reserve(d);
    putAt(d, oop, std::move(string));
    return oop;
}

// Defines a class at a fixed reference (or a fresh one when oop is 0) and answers it.
static OopType defineClass(Database& d, OopType oop, const char* name, OopType superclass, Format format, int namedSize,
                           bool collection) {
    Object cls;
    cls.cls = kClassClass;
    cls.format = kPointers;
    cls.named.assign(kClassSlots, kNil);
    if (oop == 0) oop = reserve(d);
    Object history;
    history.cls = kArrayClass;
    history.oops.push_back(oop);
    const OopType historyOop = reserve(d);
    putAt(d, historyOop, std::move(history));
    OopType nameOop = makeString(d, name);
    std::vector<OopType>& slots = cls.named;
    slots[kClassSlotName - 1] = nameOop;
    slots[kClassSlotSuperclass - 1] = superclass;
    slots[kClassSlotFormat - 1] = smallIntOop(format);
    slots[kClassSlotNamedSize - 1] = smallIntOop(namedSize);
    slots[kClassSlotIsCollection - 1] = collection ? kTrue : kFalse;
    slots[kClassSlotHistory - 1] = historyOop;
    putAt(d, oop, std::move(cls));
    d.classesByName[name] = oop;
    return oop;
}

static void setSuperclass(Database& d, OopType cls, OopType superclass) {
    Object changed = *d.committed->read(slotOf(cls), d.committed->latest());
    changed.named[kClassSlotSuperclass - 1] = superclass;
    putAt(d, cls, std::move(changed));
}

bool namesAFile(const std::string& server) {
#ifdef _WIN32
    return server.find_first_of("/\\") != std::string::npos;
#else
    return server.find('/') != std::string::npos;
#endif
}

int busyTimeoutMs(const Database& d) {
    constexpr int kDefaultBusyTimeoutMs = 5000;
    return d.settings.fileBusyTimeoutMs > 0 ? d.settings.fileBusyTimeoutMs : kDefaultBusyTimeoutMs;
}

std::unique_ptr<CommittedStore> openDatabaseFile(const std::string& path, StoreFailure& failure) {
    Database& d = db();
    Object emptyGlobals;
    emptyGlobals.cls = d.committed->read(slotOf(d.globals), d.committed->latest())->cls;
    const FixedObjects fixed{d.firstClientSlot, d.fixedEnd, earlierFixedObjects};
    return openFileStore(path, *d.committed, fixed, emptyGlobals, busyTimeoutMs(d), d.localSlots, failure);
}

void bootstrapStore(Database& d) {
    defineClass(d, kObjectClass, "Object", kNil, kPointers, 0, false);
    defineClass(d, kClassClass, "Class", kObjectClass, kPointers, kClassSlots, false);
    defineClass(d, kUndefinedObjectClass, "UndefinedObject", kObjectClass, kPointers, 0, false);
    defineClass(d, kBooleanClass, "Boolean", kObjectClass, kPointers, 0, false);
    defineClass(d, kCharacterClass, "Character", kObjectClass, kPointers, 0, false);
    OopType number = defineClass(d, 0, "Number", kObjectClass, kPointers, 0, false);
    defineClass(d, kSmallIntegerClass, "SmallInteger", number, kPointers, 0, false);
    const OopType largeInteger = defineClass(d, 0, "LargeInteger", number, kBytes, 0, false);
    defineClass(d, kFloatClass, "Float", number, kBytes, 0, false);
    OopType collection = defineClass(d, 0, "Collection", kObjectClass, kPointers, 0, true);
    defineClass(d, kArrayClass, "Array", collection, kPointers, 0, true);
    defineClass(d, 0, "OrderedCollection", collection, kFormat2, 0, true);
    defineClass(d, kStringKind, "CharacterCollection", collection, kBytes, 0, true);
    OopType string = defineClass(d, kStringClass, "String", kStringKind, kBytes, 0, true);
    defineClass(d, 0, "Symbol", string, kBytes, 0, true);
    defineClass(d, kDoubleByteStringClass, "DoubleByteString", kStringKind, kBytes, 0, true);
    defineClass(d, kCalendarClass, "Calendar", kObjectClass, kPointers, 4, false);
    defineClass(d, 0, "Process", kObjectClass, kPointers, 0, false);
    // A Dictionary holds its entries as pairs in its indexed part: a key, then its value.
    const OopType anyDictionary = defineClass(d, 0, "Dictionary", collection, kPointers, 0, true);
    const OopType dictionary = defineClass(d, 0, "SymbolDictionary", anyDictionary, kPointers, 0, true);
    defineClass(d, 0, "System", kObjectClass, kPointers, 0, false);
    // The language's: a block (its argument count, receiver, context and text), a set (its
    // elements, indexed), an interval (from, to, by) and a stream on a string (the string, its
    // position).
    defineClass(d, 0, "Block", kObjectClass, kPointers, 4, false);
    defineClass(d, 0, "Set", collection, kPointers, 0, true);
    defineClass(d, 0, "Interval", collection, kPointers, 3, false);
    defineClass(d, 0, "WriteStream", kObjectClass, kPointers, 2, false);
    // Made after the others, so that the references above stay where they were: Integer, above
    // both kinds of integer, so that a method given to it serves them both; and the class side
    // of a class the language defines (the class, its class methods).
    const OopType integer = defineClass(d, 0, "Integer", number, kPointers, 0, false);
    setSuperclass(d, kSmallIntegerClass, integer);
    setSuperclass(d, largeInteger, integer);
    defineClass(d, 0, "Metaclass", kObjectClass, kPointers, 2, false);
    // The language's errors (handlers.cpp): an instance's slots are its text, its number and its
    // arguments; a set of error classes (ZeroDivide, KeyNotFound) holds them indexed.
    const OopType exception = defineClass(d, 0, "Exception", kObjectClass, kPointers, 3, false);
    const OopType error = defineClass(d, 0, "Error", exception, kPointers, 3, false);
    for (const ErrorClass& each : kErrorClasses) defineClass(d, 0, each.name, error, kPointers, 3, false);
    defineClass(d, 0, "ExceptionSet", kObjectClass, kPointers, 0, true);
    Object category;
    category.cls = kObjectClass;
    putAt(d, kErrorCategory, std::move(category));
    // The fixed objects are only ever added after these: a database file names them by their
    // slots (those of earlier releases are described in earlier_fixed.cpp).
    d.fixedEnd = d.committed->nextSlot();
    while (d.committed->nextSlot() < kFirstClientSlot) d.committed->reserveSlot(false);
    d.firstClientSlot = kFirstClientSlot;
    // The named roots change with every commit that puts a global, so they are no fixed object;
    // empty until then.
    Object globals;
    globals.cls = dictionary;
    d.globals = reserve(d);
    putAt(d, d.globals, std::move(globals));
}

}  // namespace zafdb
