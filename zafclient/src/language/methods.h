// The methods the execution engine understands, and how values print.
#ifndef ZAFCLIENT_LANGUAGE_METHODS_H
#define ZAFCLIENT_LANGUAGE_METHODS_H

#include <string>
#include <vector>

#include "database.h"

namespace zafdb {

struct SendFailure {
    ErrorCode code;
    std::string detail;
    std::vector<OopType> args;  // the error's argument references
};

enum class Outcome { Done, Failed, NotMine };

// One message send while a method looks at it.
struct Message {
    OopType receiver;
    const std::string& selector;
    const std::vector<OopType>& args;
    OopType* result;
    SendFailure* failure;

    bool is(const char* name) const { return selector == name; }
    Outcome answer(OopType oop) const {
        *result = oop;
        return Outcome::Done;
    }
    Outcome fail(ErrorCode code, const std::string& detail) const {
        *failure = {code, detail, {}};
        return Outcome::Failed;
    }
    Outcome wrongArgument(const char* expected) const;
};

// Sends selector to receiver; false with *failure filled when the send fails.
bool sendMessage(OopType receiver, const std::string& selector, const std::vector<OopType>& args, OopType* result,
                 SendFailure* failure);

// Each kind of receiver answers NotMine for what it does not implement (numbers.cpp,
// collections.cpp).
Outcome numberMethod(const Message& message);
Outcome stringMethod(const Message& message);
Outcome arrayMethod(const Message& message);
// Blocks (blocks.cpp): numArgs; a block's text.
Outcome blockMethod(const Message& message);
bool blockText(OopType oop, std::string* text);
// Ordered collections, intervals and what every collection converts to (sequences.cpp).
Outcome orderedMethod(const Message& message);
Outcome intervalMethod(const Message& message);
Outcome sequenceMethod(const Message& message);
// Dictionaries and sets (dictionaries.cpp), write streams (streams.cpp).
Outcome dictionaryMethod(const Message& message);
Outcome setMethod(const Message& message);
Outcome streamMethod(const Message& message);
// Exceptions, their classes and sets of them (handlers.cpp): messageText, signal:, return: ...
Outcome exceptionMethod(const Message& message);
// The elements of a collection, in order (a dictionary's values); false for anything else.
bool elementsOf(OopType collection, std::vector<OopType>* elements);
// Equality as = answers it: numbers by value, strings by their bytes, else identity.
bool equalValues(OopType a, OopType b);
// A hash of a key that = tells apart (dictionaries.cpp): equal values hash alike. *byContents
// when it comes from what an object holds (a string, a number kept as bytes), which a change
// to the object changes.
uint64_t keyHash(OopType key, bool* byContents);
// The values once each, in their order, the first of those equal by = kept.
std::vector<OopType> distinctValues(const std::vector<OopType>& values);
// Globals and System (transactions.cpp).
Outcome globalsMethod(const Message& message);
Outcome systemMethod(const Message& message);
// The value of the global of that name in the session's view; false when there is none.
bool globalNamed(const std::string& name, OopType* value);
// The names the language keeps: System (its commit and abort) and Globals. No variable and no
// global takes them, so that they always mean what they say; empty for any other name, else
// the refusal's text, what (such as "assigned") saying what was refused.
std::string keptNameRefusal(const std::string& name, const char* what);
// What a failed commit leaves the session to do, as its error's last words: a busy file wrote
// nothing and may take the same commit later; after any other, abort drops the changes.
const char* whatToDo(ErrorCode failure);
// The value a kept name stands for; false for any other name.
bool keptName(const std::string& name, OopType* value);

// Printing (print.cpp).
std::string printString(OopType oop);
std::string displayString(OopType oop);  // strings and symbols without their quotes
// The objects within oop's text (oop itself included) for which isPart answers true, as often
// and in the order the text shows them; and oop's text with those parts' texts given.
std::vector<OopType> printedParts(OopType oop, bool (*isPart)(OopType));
std::string printStringWithParts(OopType oop, bool (*isPart)(OopType), const std::vector<OopType>& parts,
                                 const std::vector<std::string>& texts);
std::string className(OopType cls);
std::string formatFloat(double value);

}  // namespace zafdb

#endif  // ZAFCLIENT_LANGUAGE_METHODS_H
