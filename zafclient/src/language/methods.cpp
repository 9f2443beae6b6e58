// Message dispatch: the receiver's own kind first (class, number, string, array), then the
// methods every object understands. What no one implements is "message not understood".
#include "methods.h"

#include "classes.h"
#include "code.h"
#include "objects/values.h"

namespace zafdb {

namespace {

// Offers one message send to a fixed row of handlers until one of them takes it. sendMessage packs
// the receiver, selector, arguments and both output pointers into a Message; a handler here either
// writes *result through answer, or writes *failure, or returns NotMine having written neither.
// The handlers in this file serve classes, booleans, characters and, last, any object at all. They
// read args[0] as soon as a selector that takes an argument matches, so a caller must pass as many
// arguments as the selector takes.
constexpr int64_t kMaxNewSize = 1 << 24;

// Classes whose instances the store represents in a fixed way of its own.
bool makesNoNewInstances(OopType cls) {
    static const char* const kNames[] = {
        "SmallInteger", "LargeInteger",     "Float",  "Number",  "Boolean",  "Character", "Symbol", "UndefinedObject",
        "Class",        "SymbolDictionary", "System", "Integer", "Metaclass"};
    // The class is compared by identity with the listed ones only. Its superclasses are not looked
    // at, so a subclass of a listed class does not match.
    for (const char* name : kNames) {
        if (cls == classNamed(name)) return true;
    }
    return false;
}

// Both refusals come before newInstance, so a bad size or a class without an indexed part creates
// no object. The limit itself is accepted: 16777216 passes, 16777217 fails.
Outcome newSized(const Message& m, const Object& cls) {
    int64_t size;
    if (!integerValue(m.args[0], &size) || size < 0 || size > kMaxNewSize)
        return m.wrongArgument("a size from 0 to 16777216");
    if (cls.named[kClassSlotIsCollection - 1] != kTrue)
        return m.fail(ErrorCode::kBadArgument, className(m.receiver) + " has no indexed part");
    OopType made = newInstance(m.receiver);
    Object* object = writable(made);
    // With new: 3, a bytes object starts as three spaces and any other format as three nils.
    if (object->format == kBytes)
        object->bytes.assign(static_cast<size_t>(size), ' ');
    else
        object->oops.assign(static_cast<size_t>(size), kNil);
    return m.answer(made);
}

// name and superclass are answered before the checks on instances, so SmallInteger still tells its
// name although its new is refused.
Outcome classMethod(const Message& m) {
    const Object* cls = lookup(m.receiver);
    if (!cls || cls->cls != kClassClass) return Outcome::NotMine;
    if (m.is("name")) return m.answer(newString(className(m.receiver)));
    // The slot constants count from 1 while named is indexed from 0, hence the - 1.
    if (m.is("superclass")) return m.answer(cls->named[kClassSlotSuperclass - 1]);
    if (!m.is("new") && !m.is("new:")) return Outcome::NotMine;
    if (makesNoNewInstances(m.receiver))
        return m.fail(ErrorCode::kBadArgument, "no new instances of " + className(m.receiver));
    if (const std::string refusal = namedSizeRefusal(m.receiver); !refusal.empty())
        return m.fail(ErrorCode::kBadArgument, refusal);
    if (m.is("new")) return m.answer(newInstance(m.receiver));
    return newSized(m, *cls);
}

// The argument of & and | is already evaluated and must be a boolean whatever the receiver is:
// false & 3 fails rather than answering false.
Outcome booleanMethod(const Message& m) {
    if (!isBoolOop(m.receiver)) return Outcome::NotMine;
    bool value = m.receiver == kTrue;
    if (m.is("not")) return m.answer(boolOop(!value));
    if (!m.is("&") && !m.is("|")) return Outcome::NotMine;
    if (!isBoolOop(m.args[0])) return m.wrongArgument("a boolean");
    bool other = m.args[0] == kTrue;
    return m.answer(boolOop(m.is("&") ? value && other : value || other));
}

Outcome characterMethod(const Message& m) {
    int64_t code;
    if (isCharOop(m.receiver) && m.is("value")) return m.answer(integerOop(charCode(m.receiver)));
    if (m.is("asCharacter") && integerValue(m.receiver, &code)) {
        // The range is checked on the 64-bit value, before the cast to uint32_t, which would turn
        // -1 into a large code.
        if (code < 0 || code > kMaxCharCode)
            return m.fail(ErrorCode::kBadArgument, "no character " + std::to_string(code));
        return m.answer(charOop(static_cast<uint32_t>(code)));
    }
    return Outcome::NotMine;
}

// Counts the indexed part only, not the named slots. A value with no stored object behind it has
// size 0.
int64_t indexedSize(OopType oop) {
    const Object* object = lookup(oop);
    if (!object) return 0;
    return static_cast<int64_t>(object->format == kBytes ? object->bytes.size() : object->oops.size());
}

Outcome objectMethod(const Message& m) {
    if (m.is("printString")) return m.answer(newString(printString(m.receiver)));
    if (m.is("displayString")) return m.answer(newString(displayString(m.receiver)));
    if (m.is("class")) return m.answer(classOf(m.receiver));
    // One comparison serves both selectors: for nil, isNil gives true == true and notNil gives
    // true == false.
    if (m.is("isNil") || m.is("notNil")) return m.answer(boolOop((m.receiver == kNil) == m.is("isNil")));
    if (m.is("yourself")) return m.answer(m.receiver);
    if (m.is("size")) return m.answer(integerOop(indexedSize(m.receiver)));
    if (m.is("==") || m.is("=")) return m.answer(boolOop(m.receiver == m.args[0]));
    if (m.is("~~") || m.is("~=")) return m.answer(boolOop(m.receiver != m.args[0]));
    // The send fails on purpose here, with the argument's display text as the detail and the
    // receiver and argument as the error's references.
    if (m.is("error:")) {
        *m.failure = {ErrorCode::kSignalled, displayString(m.args[0]), {m.receiver, m.args[0]}};
        return Outcome::Failed;
    }
    return Outcome::NotMine;
}

}  // namespace

// Reads args[0], so it may be called only for a selector with an argument. The text names the
// argument's class, not its value.
Outcome Message::wrongArgument(const char* expected) const {
    return fail(ErrorCode::kWrongClass,
                "#" + selector + " expects " + expected + ", not " + printString(classOf(args[0])));
}

bool sendMessage(OopType receiver, const std::string& selector, const std::vector<OopType>& args, OopType* result,
                 SendFailure* failure) {
    Message message{receiver, selector, args, result, failure};
    // The order is the precedence. objectMethod takes any receiver and compares = by identity, so
    // it has to stay last: placed before numberMethod, it would answer = for numbers too.
    static Outcome (*const kKinds[])(const Message&) = {
        systemMethod,  globalsMethod,   userClassMethod, classMethod,      streamMethod, numberMethod, intervalMethod,
        stringMethod,  arrayMethod,     orderedMethod,   dictionaryMethod, setMethod,    blockMethod,  sequenceMethod,
        booleanMethod, characterMethod, exceptionMethod, reflectionMethod, objectMethod};
    for (auto kind : kKinds) {
        Outcome outcome = kind(message);
        if (outcome != Outcome::NotMine) return outcome == Outcome::Done;
    }
    *failure = {ErrorCode::kNotUnderstood,
                className(classOf(receiver)) + " does not understand #" + selector,
                {receiver, newSymbol(selector)}};
    return false;
}

}  // namespace zafdb
