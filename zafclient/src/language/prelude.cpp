// The language's own methods, written in the language: control flow sent with blocks that are
// no literals, and the enumeration protocol of the collections, built on the few methods the
// library answers itself (size, at:, at:put:, add:, keys, values, withAll: ...). Each runs in
// frames like any code, so that a failure inside one stops the process where it stands and
// can be resumed, and a ^ in a block given to one returns from the block's own method.
#include <map>
#include <utility>

#include "objects/values.h"
#include "process.h"

namespace zafdb {

namespace {

struct Source {
    const char* cls;
    const char* text;
};

// What arrays and ordered collections run without the block of a do: around the caller's:
// one frame per element instead of two, and the answer kept in a variable of the method's
// own rather than of a context.
constexpr const char* kIndexedSelect =
    "select: aBlock | out | out := OrderedCollection new. "
    "1 to: self size do: [:i | (aBlock value: (self at: i)) ifTrue: [out add: (self at: i)]]. "
    "^self species withAll: out";
constexpr const char* kIndexedReject =
    "reject: aBlock | out | out := OrderedCollection new. "
    "1 to: self size do: [:i | (aBlock value: (self at: i)) ifFalse: [out add: (self at: i)]]. "
    "^self species withAll: out";
constexpr const char* kIndexedInject =
    "inject: start into: aBlock | sum | sum := start. "
    "1 to: self size do: [:i | sum := aBlock value: sum value: (self at: i)]. ^sum";

const Source kPrelude[] = {
    {"Object", "ifNil: aBlock ^self"},
    {"Object", "ifNotNil: aBlock ^aBlock numArgs = 0 ifTrue: [aBlock value] ifFalse: [aBlock value: self]"},
    {"Object", "ifNil: nilBlock ifNotNil: notNilBlock ^self ifNotNil: notNilBlock"},
    {"Object", "ifNotNil: notNilBlock ifNil: nilBlock ^self ifNotNil: notNilBlock"},
    {"UndefinedObject", "ifNil: aBlock ^aBlock value"},
    {"UndefinedObject", "ifNotNil: aBlock ^nil"},
    {"UndefinedObject", "ifNil: nilBlock ifNotNil: notNilBlock ^nilBlock value"},
    {"UndefinedObject", "ifNotNil: notNilBlock ifNil: nilBlock ^nilBlock value"},
    {"Boolean", "ifTrue: aBlock ^self ifTrue: [aBlock value]"},
    {"Boolean", "ifFalse: aBlock ^self ifFalse: [aBlock value]"},
    {"Boolean", "ifTrue: trueBlock ifFalse: falseBlock ^self ifTrue: [trueBlock value] ifFalse: [falseBlock value]"},
    {"Boolean", "ifFalse: falseBlock ifTrue: trueBlock ^self ifTrue: [trueBlock value] ifFalse: [falseBlock value]"},
    {"Boolean", "and: aBlock ^self and: [aBlock value]"},
    {"Boolean", "or: aBlock ^self or: [aBlock value]"},
    {"Block", "whileTrue: aBlock ^[self value] whileTrue: [aBlock value]"},
    {"Block", "whileFalse: aBlock ^[self value] whileFalse: [aBlock value]"},
    {"Block", "whileTrue ^[self value] whileTrue"},
    {"Block", "whileFalse ^[self value] whileFalse"},
    {"Number", "to: stop do: aBlock | i | i := self. [i <= stop] whileTrue: [aBlock value: i. i := i + 1]"},
    {"Number",
     "to: stop by: step do: aBlock | i | step = 0 ifTrue: [^self error: 'to:by:do: with a step of 0']. i := self. "
     "step > 0 ifTrue: [[i <= stop] whileTrue: [aBlock value: i. i := i + step]] "
     "ifFalse: [[i >= stop] whileTrue: [aBlock value: i. i := i + step]]"},
    {"Number", "timesRepeat: aBlock 1 to: self do: [:i | aBlock value]"},
    {"Collection", "do: aBlock 1 to: self size do: [:i | aBlock value: (self at: i)]"},
    {"Collection", "reverseDo: aBlock self size to: 1 by: -1 do: [:i | aBlock value: (self at: i)]"},
    {"Collection", "keysAndValuesDo: aBlock 1 to: self size do: [:i | aBlock value: i value: (self at: i)]"},
    {"Collection", "doWithIndex: aBlock 1 to: self size do: [:i | aBlock value: (self at: i) value: i]"},
    {"Collection",
     "do: aBlock separatedBy: separatorBlock | first | first := true. "
     "self do: [:x | first ifTrue: [first := false] ifFalse: [separatorBlock value]. aBlock value: x]"},
    {"Collection",
     "collect: aBlock | out | out := OrderedCollection new. self do: [:x | out add: (aBlock value: x)]. "
     "^self species withAll: out"},
    {"Collection",
     "select: aBlock | out | out := OrderedCollection new. self do: [:x | (aBlock value: x) ifTrue: [out add: x]]. "
     "^self species withAll: out"},
    {"Collection",
     "reject: aBlock | out | out := OrderedCollection new. self do: [:x | (aBlock value: x) ifFalse: [out add: x]]. "
     "^self species withAll: out"},
    {"Collection", "detect: aBlock ifNone: noneBlock self do: [:x | (aBlock value: x) ifTrue: [^x]]. ^noneBlock value"},
    {"Collection", "detect: aBlock ^self detect: aBlock ifNone: [self error: 'no element satisfies the block']"},
    {"Collection",
     "inject: start into: aBlock | sum | sum := start. self do: [:x | sum := aBlock value: sum value: x]. ^sum"},
    {"Collection", "anySatisfy: aBlock self do: [:x | (aBlock value: x) ifTrue: [^true]]. ^false"},
    {"Collection", "allSatisfy: aBlock self do: [:x | (aBlock value: x) ifFalse: [^false]]. ^true"},
    {"Collection", "count: aBlock | n | n := 0. self do: [:x | (aBlock value: x) ifTrue: [n := n + 1]]. ^n"},
    {"Collection", "includes: anObject self do: [:x | x = anObject ifTrue: [^true]]. ^false"},
    {"Collection", "indexOf: anObject 1 to: self size do: [:i | (self at: i) = anObject ifTrue: [^i]]. ^0"},
    {"Collection", "isEmpty ^self size = 0"},
    {"Collection", "notEmpty ^self size > 0"},
    {"Collection", "sort ^self sort: [:a :b | a <= b]"},
    // A merge sort, stable: runs of width 1, 2, 4, ... merged from one array into the other.
    {"Collection",
     "sort: aBlock | n from into width left middle right a b k swap | n := self size. n < 2 ifTrue: [^self]. "
     "from := self asArray. into := Array new: n. width := 1. "
     "[width < n] whileTrue: [left := 1. "
     "[left <= n] whileTrue: [middle := left + width min: n + 1. right := left + width + width min: n + 1. "
     "a := left. b := middle. k := left. "
     "[k < right] whileTrue: [(a < middle and: [b >= right or: [aBlock value: (from at: a) value: (from at: b)]]) "
     "ifTrue: [into at: k put: (from at: a). a := a + 1] ifFalse: [into at: k put: (from at: b). b := b + 1]. "
     "k := k + 1]. left := right]. "
     "swap := from. from := into. into := swap. width := width + width]. "
     "1 to: n do: [:i | self at: i put: (from at: i)]"},
    {"Array",
     "collect: aBlock | out | out := Array new: self size. "
     "1 to: self size do: [:i | out at: i put: (aBlock value: (self at: i))]. ^out"},
    {"Array", kIndexedSelect},
    {"Array", kIndexedReject},
    {"Array", kIndexedInject},
    {"OrderedCollection", kIndexedSelect},
    {"OrderedCollection", kIndexedReject},
    {"OrderedCollection", kIndexedInject},
    {"OrderedCollection",
     "collect: aBlock | out | out := OrderedCollection new. "
     "1 to: self size do: [:i | out add: (aBlock value: (self at: i))]. ^out"},
    {"Interval",
     "do: aBlock | i last step | i := self first. last := self last. step := self increment. "
     "step > 0 ifTrue: [[i <= last] whileTrue: [aBlock value: i. i := i + step]] "
     "ifFalse: [[i >= last] whileTrue: [aBlock value: i. i := i + step]]"},
    {"Interval",
     "collect: aBlock | out i | out := Array new: self size. i := 0. "
     "self do: [:x | i := i + 1. out at: i put: (aBlock value: x)]. ^out"},
    {"Set", "do: aBlock self asArray do: aBlock"},
    {"Dictionary", "do: aBlock self values do: aBlock"},
    {"Dictionary", "keysDo: aBlock self keys do: aBlock"},
    {"Dictionary",
     "keysAndValuesDo: aBlock | keys values | keys := self keys. values := self values. "
     "1 to: keys size do: [:i | aBlock value: (keys at: i) value: (values at: i)]"},
    {"Dictionary", "at: key ifAbsent: aBlock ^(self includesKey: key) ifTrue: [self at: key] ifFalse: [aBlock value]"},
    {"Dictionary",
     "at: key ifAbsentPut: aBlock ^(self includesKey: key) ifTrue: [self at: key] ifFalse: [self at: key put: aBlock "
     "value]"},
    {"Dictionary",
     "removeKey: key ifAbsent: aBlock ^(self includesKey: key) ifTrue: [self removeKey: key] ifFalse: [aBlock value]"},
    {"Dictionary", "includes: anObject ^self values includes: anObject"},
    // What a printOn: of the user's own falls back on with super printOn:.
    {"Object", "printOn: aStream aStream nextPutAll: self basicPrintString"},
    // Errors handled (handlers.cpp knows these methods' frames): the block of on:do: runs in its
    // frame, ensure:'s and ifCurtailed:'s while their first value runs; a handler block runs in
    // _handle:, an ensure: block that an unwind runs in _unwind.
    {"Block", "on: anErrorClass do: aHandlerBlock ^self value"},
    {"Block", "ensure: aBlock | result | result := self value. aBlock value. ^result"},
    {"Block", "ifCurtailed: aBlock ^self value"},
    {"Block", "_unwind self value. ^self _unwound"},
    {"Exception",
     "_handle: aBlock ^self return: (aBlock numArgs = 0 ifTrue: [aBlock value] ifFalse: [aBlock value: self])"},
    {"Exception", "signal: aText self messageText: aText. ^self signal"},
    {"Exception", "return ^self return: nil"},
    {"Exception", "resume ^self resume: nil"},
};

// What the built-in methods answer for a class before any method of the language's own of its
// superclasses: a set finds an element by its index, not by enumerating its elements.
const Source kBuiltInFirst[] = {
    {"Set", "includes:"},
};

OopType classByName(const char* name) {
    return classNamed(name);
}

using Methods = std::map<std::pair<OopType, std::string>, Method>;

// Compiled at the first send that looks for one; the classes are the store's fixed ones, the
// same in every session. A text that does not compile is a fault of this file, caught by the
// language's tests, and leaves its selector to the built-in methods.
const Methods& methods() {
    static const Methods compiled = [] {
        Methods all;
        for (const Source& source : kPrelude) {
            auto unit = std::make_shared<Unit>();
            std::string selector;
            CompileError error{};
            if (!compileMethod(source.text, unit.get(), &selector, &error, classByName)) continue;
            all[{classNamed(source.cls), selector}] = {unit, selectorArity(selector)};
        }
        for (const Source& builtIn : kBuiltInFirst) all[{classNamed(builtIn.cls), builtIn.text}] = {};
        return all;
    }();
    return compiled;
}

}  // namespace

const Method* preludeMethodAt(OopType cls, const std::string& selector) {
    const Methods& all = methods();
    auto found = all.find({cls, selector});
    return found == all.end() ? nullptr : &found->second;
}

const Method* preludeMethod(OopType cls, const std::string& selector) {
    const Methods& all = methods();
    for (int depth = 0; depth < 64 && isHeapRef(cls); ++depth) {
        auto found = all.find({cls, selector});
        if (found != all.end()) return found->second.unit ? &found->second : nullptr;
        const Object* object = lookup(cls);
        if (!object || object->cls != kClassClass) return nullptr;
        cls = object->named[kClassSlotSuperclass - 1];
    }
    return nullptr;
}

int preludeFaults(std::string* first) {
    int faults = 0;
    for (const Source& source : kPrelude) {
        Unit unit;
        std::string selector;
        CompileError error{};
        if (compileMethod(source.text, &unit, &selector, &error, classByName)) continue;
        if (!faults++ && first)
            *first = std::string(source.text) + ": " + std::to_string(error.position) + " " + error.message;
    }
    return faults;
}

}  // namespace zafdb
