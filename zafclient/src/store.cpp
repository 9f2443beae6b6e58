// The object store core: references, the heap, classes and the fixed objects.
#include "database.h"

namespace zafdb {

// Holds the objects in a heap map keyed by slot number and answers questions about references:
// whether one is immediate, what it points at, its class and its ancestors. New objects take the
// next free slot through allocateIn, and changes are noted per session by recordChange.
// bootstrapStore must run on an empty store before client objects are allocated, because it lays
// down the classes that the other functions compare against and then marks where client slots
// begin.
bool isImmediate(OopType oop) {
    return (oop & kImmediateBit) != 0;
}

// The lower bound shuts out 0, which this code uses for "no class", and 1, whatever their tag bits
// say.
bool isHeapRef(OopType oop) {
    return (oop & kHeapTagMask) == kHeapTag && oop > 1;
}

// Answers null both for values that are no heap reference and for slots with no object. The
// pointer leads into the heap itself, so a change made through it changes the stored object, and
// it dies with the entry.
Object* lookup(OopType oop) {
    if (!isHeapRef(oop)) return nullptr;
    auto& heap = db().heap;
    auto found = heap.find(slotOf(oop));
    return found == heap.end() ? nullptr : &found->second;
}

Object* lookupOrRaise(OopType oop, const char* operation) {
    Object* object = lookup(oop);
    // If raise returns, the null goes on to the caller, who must still test the answer.
    if (!object) raise(ErrorCode::kNoSuchObject, std::string(operation) + " " + std::to_string(oop));
    return object;
}

static OopType allocateIn(Database& d, Object object) {
    const uint32_t slot = d.nextSlot++;
    // emplace keeps an entry that already exists, so nextSlot has to stay above every slot in use
    // or the new object would be lost.
    d.heap.emplace(slot, std::move(object));
    return heapRef(slot);
}

OopType allocate(Object object) {
    Database& d = db();
    // Counted here and not in allocateIn, so the objects made by the bootstrap do not add to the
    // count.
    ++d.allocationsSinceCollection;
    return allocateIn(d, std::move(object));
}

OopType classOf(OopType oop) {
    // The single fixed values are compared before the tag tests. An answer of 0 means that the
    // reference leads to no object; nothing is raised for it.
    if (oop == kNil) return kUndefinedObjectClass;
    if (oop == kTrue || oop == kFalse) return kBooleanClass;
    if (isCharOop(oop)) return kCharacterClass;
    if (isSmallInt(oop)) return kSmallIntegerClass;
    Object* object = lookup(oop);
    return object ? object->cls : 0;
}

bool isFixedObject(OopType oop) {
    return isHeapRef(oop) && slotOf(oop) < db().firstClientSlot;
}

bool isClass(OopType oop) {
    Object* object = lookup(oop);
    return object && object->cls == kClassClass;
}

bool inheritsFrom(OopType cls, OopType ancestor) {
    // Bounded walk: a damaged superclass chain must not loop forever.
    for (int depth = 0; depth < 64 && cls != kNil && cls != 0; ++depth) {
        // Comparing before the lookup makes a class its own ancestor, so inheritsFrom(c, c) is
        // true.
        if (cls == ancestor) return true;
        Object* object = lookup(cls);
        if (!object || object->cls != kClassClass) return false;
        // The slot constants count from 1 and the vector from 0, hence the - 1 here and in
        // defineClass.
        cls = object->named[kClassSlotSuperclass - 1];
    }
    return false;
}

void recordChange(OopType oop) {
    Session* session = currentSession();
    if (!session || !session->dirtyTracking || !isHeapRef(oop)) return;
    // The set drops repeats while the vector keeps the order of first change: changes to A, B, A
    // leave A, B.
    if (session->changedSet.insert(oop).second) session->changed.push_back(oop);
}

static void putAt(Database& d, OopType oop, Object object) {
    // Replaces or creates the entry without moving nextSlot, so the fixed slots must not lie where
    // allocateIn will hand out new ones.
    d.heap[slotOf(oop)] = std::move(object);
}

static OopType makeString(Database& d, const std::string& text) {
    Object string;
    string.cls = kStringClass;
    string.format = kBytes;
    string.bytes.assign(text.begin(), text.end());
    return allocateIn(d, std::move(string));
}

// Defines a class at a fixed reference (or a fresh one when oop is 0) and answers it.
static OopType defineClass(Database& d, OopType oop, const char* name, OopType superclass, Format format, int namedSize,
                           bool collection) {
    Object cls;
    cls.cls = kClassClass;
    cls.format = kPointers;
    cls.named.assign(kClassSlots, kNil);
    // An empty object claims the slot for now; putAt replaces it with the class on the next line.
    if (oop == 0) oop = allocateIn(d, Object{});
    putAt(d, oop, std::move(cls));
    Object history;
    history.cls = kArrayClass;
    history.oops.push_back(oop);
    OopType historyOop = allocateIn(d, std::move(history));
    OopType nameOop = makeString(d, name);
    // Taken only after the history and the name are allocated, so nothing is added to the heap
    // while this reference is in use.
    std::vector<OopType>& slots = d.heap.at(slotOf(oop)).named;
    slots[kClassSlotName - 1] = nameOop;
    slots[kClassSlotSuperclass - 1] = superclass;
    slots[kClassSlotFormat - 1] = smallIntOop(format);
    slots[kClassSlotNamedSize - 1] = smallIntOop(namedSize);
    slots[kClassSlotIsCollection - 1] = collection ? kTrue : kFalse;
    slots[kClassSlotHistory - 1] = historyOop;
    d.classesByName[name] = oop;
    return oop;
}

// Fixed references may be used before their class exists, as every class here names kClassClass.
// Number, Collection and String are passed on through variables, so they must be defined before
// their subclasses.
void bootstrapStore(Database& d) {
    defineClass(d, kObjectClass, "Object", kNil, kPointers, 0, false);
    defineClass(d, kClassClass, "Class", kObjectClass, kPointers, kClassSlots, false);
    defineClass(d, kUndefinedObjectClass, "UndefinedObject", kObjectClass, kPointers, 0, false);
    defineClass(d, kBooleanClass, "Boolean", kObjectClass, kPointers, 0, false);
    defineClass(d, kCharacterClass, "Character", kObjectClass, kPointers, 0, false);
    OopType number = defineClass(d, 0, "Number", kObjectClass, kPointers, 0, false);
    defineClass(d, kSmallIntegerClass, "SmallInteger", number, kPointers, 0, false);
    defineClass(d, 0, "LargeInteger", number, kBytes, 0, false);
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
    Object category;
    category.cls = kObjectClass;
    putAt(d, kErrorCategory, std::move(category));
    // Has to come last: every slot handed out so far counts as fixed from here on, and the next
    // one is the first client slot.
    d.firstClientSlot = d.nextSlot;
}

}  // namespace zafdb
