/*
 * Turns C++ numbers, text and lists into object references and decodes them back. A value that
 * fits stays in the reference itself; otherwise the constructors fill an object and pass it to
 * allocate, which keeps it among the current session's own objects or, without a session,
 * publishes it. Symbols bypass that path and are interned in the viewed store. The decoders read
 * through lookup, so a session finds its own version of an object first, and they answer false
 * with the output untouched when the reference is of another kind.
 */
#include "objects/values.h"

#include <cstring>

namespace zafdb {

OopType classNamed(const char* name) {
    auto& classes = db().classesByName;
    auto it = classes.find(name);
    return it == classes.end() ? 0 : it->second;
}

static Object bytesObject(OopType cls, const void* data, size_t size) {
    Object object;
    object.cls = cls;
    object.format = kBytes;
    object.bytes.resize(size);
    // An empty source may come with a null pointer, which memcpy must not be given even for zero
    // bytes.
    if (size) std::memcpy(object.bytes.data(), data, size);
    return object;
}

static OopType newBytes(OopType cls, const void* data, size_t size) {
    return allocate(bytesObject(cls, data, size));
}

// Little-endian on every host, as the stored form is fixed.
static void storeLE(uint64_t value, uint8_t out[8]) {
    for (int i = 0; i < 8; ++i) out[i] = static_cast<uint8_t>(value >> (8 * i));
}

static uint64_t loadLE(const uint8_t in[8]) {
    uint64_t value = 0;
    // Widened before the shift: a promoted int could not be shifted by 32 bits or more.
    for (int i = 0; i < 8; ++i) value |= static_cast<uint64_t>(in[i]) << (8 * i);
    return value;
}

// 536870911 still fits and gives 2147483647; 536870912 becomes the bytes 00 00 00 20 00 00 00 00.
// Each large result is a new object, so equal values can have different references: compare them
// through integerValue.
OopType integerOop(int64_t value) {
    if (value >= kSmallIntMin && value <= kSmallIntMax) return smallIntOop(static_cast<int32_t>(value));
    uint8_t bytes[8];
    storeLE(static_cast<uint64_t>(value), bytes);
    return newBytes(classNamed("LargeInteger"), bytes, sizeof bytes);
}

bool integerValue(OopType oop, int64_t* value) {
    if (isSmallInt(oop)) {
        *value = smallIntValue(oop);
        return true;
    }
    const Object* object = lookup(oop);
    // loadLE reads eight bytes unchecked, so the size must match exactly.
    if (!object || object->cls != classNamed("LargeInteger") || object->bytes.size() != 8) return false;
    *value = static_cast<int64_t>(loadLE(object->bytes.data()));
    return true;
}

OopType newFloat(double value) {
    uint64_t bits;
    std::memcpy(&bits, &value, sizeof bits);
    uint8_t bytes[8];
    storeLE(bits, bytes);
    return newBytes(kFloatClass, bytes, sizeof bytes);
}

bool floatValue(OopType oop, double* value) {
    const Object* object = lookup(oop);
    if (!object || object->cls != kFloatClass || object->bytes.size() != 8) return false;
    uint64_t bits = loadLE(object->bytes.data());
    std::memcpy(value, &bits, sizeof bits);
    return true;
}

OopType newString(const std::string& bytes) {
    return newBytes(kStringClass, bytes.data(), bytes.size());
}

OopType findSymbol(const std::string& name) {
    return viewedStore().findSymbol(name);
}

OopType newSymbol(const std::string& name) {
    CommittedStore& store = viewedStore();
    // Asking first spares building an object for a name already interned.
    if (OopType symbol = store.findSymbol(name)) return symbol;
    // One symbol per name for every session of the database: published at once, as it never changes.
    static const OopType kSymbolClass = classNamed("Symbol");
    const Session* session = currentSession();
    return store.internSymbol(name, bytesObject(kSymbolClass, name.data(), name.size()),
                              session && session->waitsAtPolls);
}

OopType newDoubleByteString(const std::u16string& units) {
    std::vector<uint8_t> bytes;
    bytes.reserve(units.size() * 2);
    // Low byte first: 0x20AC is stored as AC 20. Surrogate pairs stay two units.
    for (char16_t unit : units) {
        bytes.push_back(static_cast<uint8_t>(unit & 0xFF));
        bytes.push_back(static_cast<uint8_t>(unit >> 8));
    }
    return newBytes(kDoubleByteStringClass, bytes.data(), bytes.size());
}

bool stringBytes(OopType oop, std::string* bytes) {
    const Object* object = lookup(oop);
    // Double-byte strings pass this test too, and their UTF-16 bytes are copied out unconverted.
    if (!object || object->format != kBytes || !inheritsFrom(object->cls, kStringKind)) return false;
    bytes->assign(object->bytes.begin(), object->bytes.end());
    return true;
}

OopType newArray(const std::vector<OopType>& elements) {
    Object object;
    object.cls = kArrayClass;
    object.oops = elements;
    return allocate(std::move(object));
}

namespace {

// A slot without an integer leaves the initial 0 standing.
int64_t namedSizeOf(const Object& classObject) {
    int64_t namedSize = 0;
    integerValue(classObject.named[kClassSlotNamedSize - 1], &namedSize);
    return namedSize;
}

bool namedSizeFits(int64_t namedSize) {
    return namedSize >= 0 && namedSize <= kMaxNamedSize;
}

}  // namespace

std::string namedSizeRefusal(OopType cls) {
    const Object* classObject = lookup(cls);
    if (!classObject) return "";
    const int64_t namedSize = namedSizeOf(*classObject);
    if (namedSizeFits(namedSize)) return "";
    return "class " + std::to_string(cls) + " names " + std::to_string(namedSize) +
           " named slots; an instance has 0 to " + std::to_string(kMaxNamedSize);
}

OopType newInstance(OopType cls) {
    const Object* classObject = lookup(cls);
    if (!classObject || classObject->cls != kClassClass) return 0;
    const int64_t namedSize = namedSizeOf(*classObject);
    // Must precede the cast to size_t below, where a negative size would turn into a huge one.
    if (!namedSizeFits(namedSize)) return 0;
    int64_t format = 0;
    integerValue(classObject->named[kClassSlotFormat - 1], &format);
    Object object;
    object.cls = cls;
    object.format = static_cast<uint8_t>(format);
    object.named.assign(static_cast<size_t>(namedSize), kNil);
    return allocate(std::move(object));
}

}  // namespace zafdb
