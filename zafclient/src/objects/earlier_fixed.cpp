// The fixed objects of earlier releases, as a database file they made names them: by slot, from
// kFirstFreeSlot on, in the order their start-up made them. A file of such a release is
// renumbered for this library's at its first open that may write it.
#include <iterator>
#include <span>

#include "database.h"
#include "storage/storage.h"

namespace zafdb {

namespace {

// A class as start-up made it: at a fixed reference below kFirstFreeSlot, or at the next slot;
// then its history and its name, each at the next slot.
struct ClassMade {
    const char* name;
    bool atNextSlot;
};

// Up to the language's classes: the fixed objects ended at slot 2096.
constexpr ClassMade kBeforeLanguage[] = {
    {"Object", false},
    {"Class", false},
    {"UndefinedObject", false},
    {"Boolean", false},
    {"Character", false},
    {"Number", true},
    {"SmallInteger", false},
    {"LargeInteger", true},
    {"Float", false},
    {"Collection", true},
    {"Array", false},
    {"OrderedCollection", true},
    {"CharacterCollection", false},
    {"String", false},
    {"Symbol", true},
    {"DoubleByteString", false},
    {"Calendar", false},
    {"Process", true},
    {"SymbolDictionary", true},
    {"System", true},
};
constexpr uint32_t kBeforeLanguageEnd = 2096;

// With the language's classes: they ended at slot 2111. Fixed objects made later come after
// these, each release's where the one before ended.
constexpr ClassMade kWithLanguage[] = {
    {"Object", false},
    {"Class", false},
    {"UndefinedObject", false},
    {"Boolean", false},
    {"Character", false},
    {"Number", true},
    {"SmallInteger", false},
    {"LargeInteger", true},
    {"Float", false},
    {"Collection", true},
    {"Array", false},
    {"OrderedCollection", true},
    {"CharacterCollection", false},
    {"String", false},
    {"Symbol", true},
    {"DoubleByteString", false},
    {"Calendar", false},
    {"Process", true},
    {"Dictionary", true},
    {"SymbolDictionary", true},
    {"System", true},
    {"Block", true},
    {"Set", true},
    {"Interval", true},
    {"WriteStream", true},
};
constexpr uint32_t kWithLanguageEnd = 2111;

// This library's slots of each earlier fixed object, in the order they were made; empty when
// one of them is no fixed object here.
storage::FixedMap mapOf(const ClassMade* classes, size_t count) {
    Database& d = db();
    storage::FixedMap map;
    map.base = kFirstFreeSlot;
    for (const ClassMade& made : std::span(classes, count)) {
        auto found = d.classesByName.find(made.name);
        const Object* cls = found == d.classesByName.end() ? nullptr : d.committed->read(slotOf(found->second), 0);
        if (!cls || cls->named.size() < kClassSlotHistory) return {};
        if (made.atNextSlot) map.slots.push_back(slotOf(found->second));
        map.slots.push_back(slotOf(cls->named[kClassSlotHistory - 1]));
        map.slots.push_back(slotOf(cls->named[kClassSlotName - 1]));
    }
    return map;
}

}  // namespace

storage::FixedMap earlierFixedObjects(uint32_t fixedEnd) {
    storage::FixedMap map;
    if (fixedEnd == kBeforeLanguageEnd) map = mapOf(kBeforeLanguage, std::size(kBeforeLanguage));
    if (fixedEnd == kWithLanguageEnd) map = mapOf(kWithLanguage, std::size(kWithLanguage));
    // Fixed objects are only added after those of the last release described: a release since
    // has them where this library has.
    if (fixedEnd > kWithLanguageEnd && fixedEnd <= db().fixedEnd) {
        map.base = kFirstFreeSlot;
        for (uint32_t slot = kFirstFreeSlot; slot < fixedEnd; ++slot) map.slots.push_back(slot);
    }
    if (map.base + map.slots.size() != fixedEnd) return {};
    return map;
}

}  // namespace zafdb
