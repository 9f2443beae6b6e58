// Classes and methods of the user's own, kept in the database as objects like any other. A
// class the language defines is a Class object whose slots the natives read as a built-in
// class's (name, superclass, format, named size, collection flag, history) and three more:
//   6 its own instance variables' names, an Array of symbols (the inherited ones are its
//     superclasses')
//   7 its methods, a Dictionary of selectors (symbols) and their source texts (strings)
//   8 its class side, a Metaclass: the class (named slot 1) and the class methods (2), a
//     Dictionary as above
// Methods given to a built-in class are kept in the global named kBuiltInMethodsName, a
// Dictionary of classes and their method dictionaries. Each session compiles a method's source
// at its first send there, and again when the source it was compiled from has changed.
#ifndef ZAFCLIENT_LANGUAGE_CLASSES_H
#define ZAFCLIENT_LANGUAGE_CLASSES_H

#include <string>
#include <vector>

#include "methods.h"
#include "state.h"

namespace zafdb {

constexpr int kClassSlotInstVarNames = 6;
constexpr int kClassSlotMethods = 7;
constexpr int kClassSlotClassSide = 8;
constexpr size_t kMetaSlotClass = 0;
constexpr size_t kMetaSlotMethods = 1;
constexpr const char* kBuiltInMethodsName = "methods of built-in classes";

// The class a send looks its method up in: the receiver's class, or a user's class's own
// class side when the receiver is that class.
OopType behaviorOf(OopType receiver);
// The next class up: a class's superclass; for a class side, its superclass's class side, or
// Class above the classes the language defines. 0 past the top.
OopType superBehavior(OopType behavior);
// Whether oop is a class the language defined (one with a class side of its own), a class
// side.
bool isUserClass(OopType oop);
bool isClassSide(OopType oop);
// The names of the instance variables of a class, the inherited first: its instances' named
// slots, in order.
std::vector<std::string> allInstVarNames(OopType cls);
// The dictionary of a class's (or class side's) methods: nil when there is none yet.
OopType methodDictionaryOf(OopType behavior);

// The method a send finds, looking from behavior up: a method of the user's own, then one of
// the language's own at each class; null when only the built-in methods are left.
const Method* findMethod(ExecutionState& exec, OopType behavior, const std::string& selector);
// A send's method written in the language to print through a printOn: of the user's own:
// printString and displayString of such an object, print: of one to a stream; else null.
const Method* printingMethod(ExecutionState& exec, OopType receiver, const std::string& selector,
                             const std::vector<OopType>& stack);

// Whether oop's class (or one above) has a printOn: of the user's own.
bool printsByPrintOn(OopType oop);

// Methods of the user's classes (classes.cpp): defining classes and methods, and what classes
// and every object answer about them.
Outcome userClassMethod(const Message& message);
Outcome reflectionMethod(const Message& message);
// A class side's text: "Point class"; false for anything else.
bool classSideName(OopType oop, std::string* name);

// Sends that cached a method before a method was added or the view moved look it up again.
inline uint64_t gMethodsEpoch = 1;
// Called as a process starts running: another session's methods are not this one's.
void noteRunningSession();

}  // namespace zafdb

#endif  // ZAFCLIENT_LANGUAGE_CLASSES_H
