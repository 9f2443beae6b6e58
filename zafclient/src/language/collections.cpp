// Strings (byte strings and symbols) and arrays. Indices are 1-based; a string's size
// and indices count its bytes.
#include <cctype>

#include "methods.h"
#include "objects/object_args.h"
#include "objects/values.h"

namespace zafdb {

namespace {

// Reads a 1-based index argument; false when m has failed (wrong kind, out of range).
bool indexArgument(const Message& m, size_t size, size_t* index, Outcome* outcome) {
    int64_t value;
    if (!integerValue(m.args[0], &value)) {
        *outcome = m.wrongArgument("an integer index");
        return false;
    }
    // The lower bound is tested first, so the unsigned cast sees only positive values. With size
    // 3, indices 1 to 3 pass and 3 becomes offset 2; with size 0 every index fails.
    if (value < 1 || static_cast<uint64_t>(value) > size) {
        *outcome = m.fail(ErrorCode::kIndexOutOfRange,
                          "index " + std::to_string(value) + " of a collection of size " + std::to_string(size));
        return false;
    }
    *index = static_cast<size_t>(value - 1);
    return true;
}

// Works on its own copy, one byte at a time, so the size never changes. The cast to unsigned char
// is needed because toupper and tolower are undefined for negative values other than EOF.
std::string mapCase(std::string text, bool upper) {
    for (char& c : text)
        c = static_cast<char>(upper ? std::toupper(static_cast<unsigned char>(c))
                                    : std::tolower(static_cast<unsigned char>(c)));
    return text;
}

// The store's own objects (a class's name or history) stay as start-up made them.
bool isReadOnly(const Message& m, const Object& object, Outcome* outcome) {
    // A null reason means the object may be changed; otherwise the reason ends the error's
    // message.
    const char* reason = readOnlyReason(m.receiver, object);
    if (!reason) return false;
    *outcome = m.fail(ErrorCode::kReadOnly, printString(m.receiver) + " " + reason);
    return true;
}

// Every check comes before the write, so a failed at:put: leaves the string as it was. The first
// check that fails decides the error: symbol, read-only, index, then value.
Outcome stringAtPut(const Message& m, const Object& string) {
    if (string.cls != kStringClass) return m.fail(ErrorCode::kBadArgument, "a symbol cannot be changed");
    Outcome outcome;
    if (isReadOnly(m, string, &outcome)) return outcome;
    size_t index;
    if (!indexArgument(m, string.bytes.size(), &index, &outcome)) return outcome;
    OopType value = m.args[1];
    // The kind is tested before charCode reads the value. Codes stop at 0xFF because each element
    // is a single byte.
    if (!isCharOop(value) || charCode(value) > 0xFF) {
        *m.failure = {ErrorCode::kWrongClass, "at:put: of a string expects a one-byte character", {}};
        return Outcome::Failed;
    }
    writable(m.receiver)->bytes[index] = static_cast<uint8_t>(charCode(value));
    recordChange(m.receiver);
    return m.answer(value);
}

}  // namespace

// Answers NotMine for a receiver or selector it does not handle. Selectors without arguments and
// at:put: are matched before the argument count is checked, those with one argument after it.
Outcome stringMethod(const Message& m) {
    const Object* object = lookup(m.receiver);
    std::string bytes;
    if (!object || object->cls == kDoubleByteStringClass || !stringBytes(m.receiver, &bytes)) return Outcome::NotMine;
    const bool symbol = object->cls == classNamed("Symbol");
    if (m.is("size")) return m.answer(integerOop(static_cast<int64_t>(bytes.size())));
    // One comparison serves both selectors: for an empty string isEmpty gives true == true,
    // notEmpty gives true == false.
    if (m.is("isEmpty") || m.is("notEmpty")) return m.answer(boolOop(bytes.empty() == m.is("isEmpty")));
    if (m.is("asUppercase") || m.is("asLowercase")) {
        std::string mapped = mapCase(bytes, m.is("asUppercase"));
        return m.answer(symbol ? newSymbol(mapped) : newString(mapped));
    }
    if (m.is("asString")) return m.answer(newString(bytes));
    if (m.is("asSymbol")) return m.answer(newSymbol(bytes));
    if (m.is("at:put:")) return stringAtPut(m, *object);
    // From here on args[0] exists.
    if (m.args.size() != 1) return Outcome::NotMine;
    std::string other;
    // A non-string argument is no error yet: = answers false for it, while the comma refuses it.
    bool otherIsString = stringBytes(m.args[0], &other) && classOf(m.args[0]) != kDoubleByteStringClass;
    // Only bytes are compared, so a string and a symbol with the same bytes are equal.
    if (m.is("=") || m.is("~=")) return m.answer(boolOop((otherIsString && other == bytes) == m.is("=")));
    if (m.is(",")) return otherIsString ? m.answer(newString(bytes + other)) : m.wrongArgument("a string");
    if (m.is("at:")) {
        size_t index;
        Outcome outcome;
        if (!indexArgument(m, bytes.size(), &index, &outcome)) return outcome;
        // Without the cast, a byte above 0x7F could turn negative where char is signed.
        return m.answer(charOop(static_cast<uint8_t>(bytes[index])));
    }
    return Outcome::NotMine;
}

// Receivers of subclasses of Array are accepted too.
Outcome arrayMethod(const Message& m) {
    const Object* array = lookup(m.receiver);
    if (!array || !inheritsFrom(array->cls, kArrayClass)) return Outcome::NotMine;
    if (m.is("size")) return m.answer(integerOop(static_cast<int64_t>(array->oops.size())));
    if (m.is("isEmpty") || m.is("notEmpty")) return m.answer(boolOop(array->oops.empty() == m.is("isEmpty")));
    size_t index;
    Outcome outcome;
    if (m.is("at:")) {
        if (!indexArgument(m, array->oops.size(), &index, &outcome)) return outcome;
        return m.answer(array->oops[index]);
    }
    if (m.is("at:put:")) {
        // Checked before the index, so a read-only array reports that even when the index is also
        // bad.
        if (isReadOnly(m, *array, &outcome)) return outcome;
        if (!indexArgument(m, array->oops.size(), &index, &outcome)) return outcome;
        writable(m.receiver)->oops[index] = m.args[1];
        recordChange(m.receiver);
        return m.answer(m.args[1]);
    }
    return Outcome::NotMine;
}

}  // namespace zafdb
