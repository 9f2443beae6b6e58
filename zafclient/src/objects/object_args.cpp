/*
 * Judges the references and classes that callers pass in. The plain tests (isValidImmediate,
 * namesSomething, readOnlyReason) only answer; the functions ending in OrRaise raise an error that
 * carries the operation's name and the reference's number, then return false, 0 or null. Raising
 * does not end the caller, so it must look at the answer and stop by itself.
 */
#include "objects/object_args.h"

#include <string>

#include "objects/values.h"

namespace zafdb {

// The tag alone is not enough for a character: a code above kMaxCharCode makes the reference
// invalid.
bool isValidImmediate(OopType oop) {
    return oop == kNil || oop == kTrue || oop == kFalse || (isCharOop(oop) && charCode(oop) <= kMaxCharCode) ||
           isSmallInt(oop);
}

bool namesSomething(OopType oop) {
    return isImmediate(oop) ? isValidImmediate(oop) : lookup(oop) != nullptr;
}

const char* readOnlyReason(OopType oop, const Object& object) {
    // Classes made at start-up never change their references.
    static const OopType kSymbolClass = classNamed("Symbol");
    // Looked up once, at the first call, and kept; the class must therefore exist by then.
    static const OopType kLargeIntegerClass = classNamed("LargeInteger");
    if (isFixedObject(oop)) return "is a fixed object of the store";
    if (oop == db().globals) return "is Globals, which changes through at:put: and removeKey:";
    // These tests compare the exact class, so an instance of a subclass is not covered by them.
    if (object.cls == kSymbolClass) return "is an invariant Symbol";
    if (object.cls == kFloatClass) return "is an invariant Float";
    if (object.cls == kLargeIntegerClass) return "is an invariant LargeInteger";
    return nullptr;
}

bool writableOrRaise(OopType oop, const Object& object, const char* operation) {
    const char* reason = readOnlyReason(oop, object);
    if (!reason) return true;
    raise(ErrorCode::kReadOnly, std::string(operation) + ": " + std::to_string(oop) + " " + reason);
    return false;
}

OopType classOfOrRaise(OopType oop, const char* operation) {
    // classOf reads only the tag of an immediate; a boolean tag on another value names nothing.
    OopType cls = namesSomething(oop) ? classOf(oop) : 0;
    if (!cls) raise(ErrorCode::kNoSuchObject, std::string(operation) + ": " + std::to_string(oop));
    return cls;
}

const Object* classOrRaise(OopType cls, const char* operation) {
    const Object* object = lookup(cls);
    // A heap object counts as a class only when its own class is exactly kClassClass.
    if (object && object->cls == kClassClass) return object;
    raise(ErrorCode::kNotAClass, std::string(operation) + ": " + std::to_string(cls));
    return nullptr;
}

const Object* objectOrRaise(OopType oop, const char* operation) {
    const Object* object = lookup(oop);
    if (!object) raise(ErrorCode::kNoSuchObject, std::string(operation) + ": " + std::to_string(oop));
    return object;
}

}  // namespace zafdb
