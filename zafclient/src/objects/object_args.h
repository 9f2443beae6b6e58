// Checks shared by the object operations: every reference or class a caller passes is looked
// at before it is used, and a bad one leaves a pending error instead of a crash.
#ifndef ZAFCLIENT_OBJECT_ARGS_H
#define ZAFCLIENT_OBJECT_ARGS_H

#include "database.h"

namespace zafdb {

// Nil, the two booleans, a character or a small integer: the immediates that mean something.
bool isValidImmediate(OopType oop);

// A meaningful immediate, or a heap reference that names an object: the one test of every
// reference a client hands over to be used (stored, sent to, tested, kept).
bool namesSomething(OopType oop);

// Why a client may not change an object ("is a fixed object of the store"), or null when it
// may: the store's fixed objects, and the values that are invariant (symbols, floats, large
// integers: a changed one would no longer be the value it stands for).
const char* readOnlyReason(OopType oop, const Object& object);

// Raises kReadOnly and answers false for an object that a client may not change.
bool writableOrRaise(OopType oop, const Object& object, const char* operation);

// The class of an immediate or heap object; raises kNoSuchObject and answers 0 for a
// reference that names nothing.
OopType classOfOrRaise(OopType oop, const char* operation);

// The class object itself; raises kNotAClass and answers null for anything else.
const Object* classOrRaise(OopType cls, const char* operation);

// The heap object a reference names; raises kNoSuchObject for an immediate or a dangling one.
const Object* objectOrRaise(OopType oop, const char* operation);

}  // namespace zafdb

#endif  // ZAFCLIENT_OBJECT_ARGS_H
