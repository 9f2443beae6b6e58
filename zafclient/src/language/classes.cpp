// Classes of the user's own and their methods (classes.h): `Object subclass: #Point
// instVarNames: #(x y)`, `Point compile: 'x ^x'`, `Point class compile: '...'`, and what classes
// and every object answer about them (isKindOf:, respondsTo:, ...).
#include "classes.h"

#include <algorithm>
#include <cctype>

#include "code.h"
#include "compiler.h"
#include "objects/values.h"

namespace zafdb {

namespace {

OopType metaclassClass() {
    static const OopType cls = classNamed("Metaclass");
    return cls;
}

OopType dictionaryClass() {
    static const OopType cls = classNamed("Dictionary");
    return cls;
}

OopType symbolClass() {
    static const OopType cls = classNamed("Symbol");
    return cls;
}

OopType newDictionary() {
    Object dictionary;
    dictionary.cls = dictionaryClass();
    return allocate(std::move(dictionary));
}

// A name as a class's or an instance variable's: letters, digits and _, not a digit first.
bool isIdentifier(const std::string& name) {
    if (name.empty() || std::isdigit(static_cast<unsigned char>(name[0]))) return false;
    return std::all_of(name.begin(), name.end(),
                       [](char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_'; });
}

// The text of a symbol or a string argument; false for anything else.
bool nameOf(OopType oop, std::string* name) {
    const Object* object = lookup(oop);
    return object && object->cls != kDoubleByteStringClass && stringBytes(oop, name);
}

// The refusal of a class name ("" when it may name a new class).
std::string classNameRefusal(const std::string& name) {
    if (!isIdentifier(name) || !std::isupper(static_cast<unsigned char>(name[0])))
        return "a class's name is a word that starts with a capital letter, not '" + name + "'";
    if (std::string kept = keptNameRefusal(name, "a class's name"); !kept.empty()) return kept;
    if (classNamed(name.c_str())) return name + " is a class of the language's own";
    OopType existing = kNil;
    if (globalNamed(name, &existing) && !isUserClass(existing))
        return "the global " + name + " holds " + printString(existing) + ", which is no class";
    return "";
}

// The instance variables' names of an argument: an array of symbols or strings, each a name no
// other instance variable of the class (its superclasses' included) has.
std::string instVarRefusal(OopType names, OopType superclass, std::vector<OopType>* symbols) {
    const Object* array = lookup(names);
    if (!array || array->cls != kArrayClass)
        return "the instance variables' names come in an Array, not " + printString(classOf(names));
    std::vector<std::string> taken = allInstVarNames(superclass);
    const std::vector<OopType> given = array->oops;  // a new symbol may move the store's images
    for (OopType oop : given) {
        std::string name;
        if (!nameOf(oop, &name) || !isIdentifier(name) || isReservedName(name) || !keptNameRefusal(name, "").empty())
            return printString(oop) + " cannot be an instance variable's name";
        if (std::find(taken.begin(), taken.end(), name) != taken.end())
            return "the instance variable " + name + " is named twice";
        taken.push_back(name);
        symbols->push_back(newSymbol(name));
    }
    if (taken.size() > static_cast<size_t>(kMaxNamedSize))
        return "more than " + std::to_string(kMaxNamedSize) + " instance variables";
    return "";
}

bool sameNames(OopType array, const std::vector<OopType>& symbols) {
    const Object* object = lookup(array);
    return object && object->oops == symbols;
}

// A new class, or the class of that name unchanged when it already has that superclass and
// those instance variables. A new one of a name that a class of the user's had joins that
// class's history, and the global names the new one; the old one's instances keep their class.
Outcome defineSubclass(const Message& m, OopType nameArg, OopType namesArg) {
    std::string name;
    if (!nameOf(nameArg, &name)) return m.wrongArgument("a symbol, the class's name");
    if (std::string refusal = classNameRefusal(name); !refusal.empty()) return m.fail(ErrorCode::kBadArgument, refusal);
    if (m.receiver != kObjectClass && !isUserClass(m.receiver))
        return m.fail(ErrorCode::kBadArgument, className(m.receiver) +
                                                   " takes no subclasses: a new class's superclass is Object "
                                                   "or a class defined in the language");
    std::vector<OopType> symbols;
    if (namesArg != kNil)
        if (std::string refusal = instVarRefusal(namesArg, m.receiver, &symbols); !refusal.empty())
            return m.fail(ErrorCode::kBadArgument, refusal);
    OopType existing = kNil;
    const bool replaces = globalNamed(name, &existing);
    const Object* old = replaces ? lookup(existing) : nullptr;
    if (old && old->named[kClassSlotSuperclass - 1] == m.receiver &&
        sameNames(old->named[kClassSlotInstVarNames - 1], symbols))
        return m.answer(existing);
    const OopType history = old ? old->named[kClassSlotHistory - 1] : newArray({});
    Object cls;
    cls.cls = kClassClass;
    cls.named.assign(kClassSlots, kNil);
    cls.named[kClassSlotName - 1] = newString(name);
    cls.named[kClassSlotSuperclass - 1] = m.receiver;
    cls.named[kClassSlotFormat - 1] = smallIntOop(kPointers);
    cls.named[kClassSlotNamedSize - 1] =
        integerOop(static_cast<int64_t>(allInstVarNames(m.receiver).size() + symbols.size()));
    cls.named[kClassSlotIsCollection - 1] = kFalse;
    cls.named[kClassSlotInstVarNames - 1] = newArray(symbols);
    cls.named[kClassSlotMethods - 1] = newDictionary();
    cls.named[kClassSlotHistory - 1] = history;
    const OopType made = allocate(std::move(cls));
    Object side;
    side.cls = metaclassClass();
    side.named = {made, newDictionary()};
    const OopType classSide = allocate(std::move(side));
    writable(made)->named[kClassSlotClassSide - 1] = classSide;
    if (Object* versions = writable(history)) versions->oops.push_back(made);
    recordChange(history);
    OopType answer = kNil;
    if (!sendMessage(db().globals, "at:put:", {newSymbol(name), made}, &answer, m.failure)) return Outcome::Failed;
    methodsChanged();
    return m.answer(made);
}

// The dictionary a class's methods are put in: its own, or for a built-in class one kept in
// the global of the built-in classes' methods (made at the first).
bool methodsToChange(const Message& m, OopType* dictionary) {
    *dictionary = methodDictionaryOf(m.receiver);
    if (*dictionary != kNil) return true;
    if (isUserClass(m.receiver) || isClassSide(m.receiver)) return false;
    OopType all = kNil;
    if (!globalNamed(kBuiltInMethodsName, &all)) {
        all = newDictionary();
        OopType answer;
        if (!sendMessage(db().globals, "at:put:", {newSymbol(kBuiltInMethodsName), all}, &answer, m.failure))
            return false;
    }
    *dictionary = newDictionary();
    OopType answer;
    return sendMessage(all, "at:put:", {m.receiver, *dictionary}, &answer, m.failure);
}

Outcome compileInto(const Message& m) {
    std::string source;
    if (!nameOf(m.args[0], &source)) return m.wrongArgument("a string, the method's source");
    Unit unit;
    std::string selector;
    CompileError error{};
    const std::vector<std::string> instVars =
        isClassSide(m.receiver) ? std::vector<std::string>{} : allInstVarNames(m.receiver);
    if (!compileUserMethod(source, m.receiver, instVars, &unit, &selector, &error))
        return m.fail(error.code, "position " + std::to_string(error.position) + ": " + error.message);
    OopType dictionary = kNil;
    if (!methodsToChange(m, &dictionary)) {
        if (dictionary == kNil && m.failure->detail.empty())
            return m.fail(ErrorCode::kBadArgument, printString(m.receiver) + " has no methods' dictionary");
        return Outcome::Failed;
    }
    OopType answer;
    const OopType symbol = newSymbol(selector);
    if (!sendMessage(dictionary, "at:put:", {symbol, newString(source)}, &answer, m.failure)) return Outcome::Failed;
    methodsChanged();
    return m.answer(symbol);
}

// The keys (first 0) or the values (first 1) of a class's own methods' dictionary.
Outcome ownMethods(const Message& m, size_t first) {
    std::vector<OopType> out;
    if (const Object* dictionary = lookup(methodDictionaryOf(m.receiver)))
        for (size_t i = first; i < dictionary->oops.size(); i += 2) out.push_back(dictionary->oops[i]);
    return m.answer(newArray(out));
}

Outcome sourceOf(const Message& m) {
    const Object* dictionary = lookup(methodDictionaryOf(m.receiver));
    for (size_t i = 0; dictionary && i + 1 < dictionary->oops.size(); i += 2) {
        std::string source;
        if (dictionary->oops[i] == m.args[0] && stringBytes(dictionary->oops[i + 1], &source))
            return m.answer(newString(source));
    }
    return m.fail(ErrorCode::kKeyNotFound, printString(m.args[0]) + " in the methods of " + printString(m.receiver));
}

Outcome removeMethod(const Message& m) {
    const OopType dictionary = methodDictionaryOf(m.receiver);
    const Object* methods = lookup(dictionary);
    bool held = false;
    for (size_t i = 0; methods && i + 1 < methods->oops.size() && !held; i += 2) held = methods->oops[i] == m.args[0];
    if (!held)
        return m.fail(ErrorCode::kKeyNotFound,
                      printString(m.args[0]) + " in the methods of " + printString(m.receiver));
    OopType answer = kNil;
    if (!sendMessage(dictionary, "removeKey:", {m.args[0]}, &answer, m.failure)) return Outcome::Failed;
    methodsChanged();
    return m.answer(m.args[0]);
}

// Selectors the built-in methods answer, by the class whose instances (and subclasses'
// instances) answer them: what respondsTo: finds besides the methods written in the language.
struct BuiltIn {
    const char* cls;
    const char* selectors;  // separated by blanks
};
const BuiltIn kBuiltIns[] = {
    {"Object",
     "printString displayString basicPrintString class isNil notNil yourself size == = ~~ ~= error: respondsTo: "
     "isKindOf: isMemberOf:"},
    {"Number", "+ - * / // \\\\ < > <= >= abs asFloat asInteger max: min: negated sqrt to: to:by:"},
    {"Integer", "asCharacter"},
    {"CharacterCollection", ", < <= > >= asLowercase asString asSymbol asUppercase at: at:put: isEmpty notEmpty"},
    {"Collection", "asArray asOrderedCollection asSet copyFrom:to: first last reverse reversed species"},
    {"Array", "at: at:put:"},
    {"OrderedCollection", "add: addAll: addFirst: addLast: removeFirst removeLast at: at:put:"},
    {"Interval", "increment"},
    {"Dictionary", "at: at:put: includesKey: keys removeKey: values"},
    {"Set", "add: includes: remove:"},
    {"WriteStream", "contents cr nextPut: nextPutAll: print: space tab"},
    {"Block", "numArgs value value: value:value: value:value:value: value:value:value:value: valueWithArguments:"},
    {"Boolean", "& | not"},
    {"Character", "value"},
    {"Class",
     "name new new: superclass subclass: subclass:instVarNames: compile: selectors sourceCodeAt: removeSelector: "
     "instVarNames"},
    {"Metaclass", "name superclass instanceClass compile: selectors sourceCodeAt: removeSelector:"},
};

bool builtInResponds(OopType cls, const std::string& selector) {
    for (const BuiltIn& b : kBuiltIns) {
        if (!inheritsFrom(cls, classNamed(b.cls))) continue;
        const std::string all = std::string(" ") + b.selectors + " ";
        if (all.find(" " + selector + " ") != std::string::npos) return true;
    }
    return false;
}

}  // namespace

bool classSideName(OopType oop, std::string* name) {
    if (!isClassSide(oop)) return false;
    *name = className(lookup(oop)->named[kMetaSlotClass]) + " class";
    return true;
}

Outcome userClassMethod(const Message& m) {
    const bool side = isClassSide(m.receiver);
    if (!side && !isClass(m.receiver)) return Outcome::NotMine;
    if (m.is("compile:")) return compileInto(m);
    if (m.is("selectors")) return ownMethods(m, 0);
    if (m.is("sourceCodeAt:")) return sourceOf(m);
    if (m.is("removeSelector:")) return removeMethod(m);
    if (side) {
        const OopType cls = lookup(m.receiver)->named[kMetaSlotClass];
        if (m.is("instanceClass")) return m.answer(cls);
        if (m.is("superclass")) return m.answer(superBehavior(m.receiver));
        if (m.is("name")) return m.answer(newString(className(cls) + " class"));
        return Outcome::NotMine;
    }
    if (m.is("subclass:")) return defineSubclass(m, m.args[0], kNil);
    if (m.is("subclass:instVarNames:")) return defineSubclass(m, m.args[0], m.args[1]);
    if (m.is("instVarNames")) {
        std::vector<OopType> names;
        if (isUserClass(m.receiver))
            if (const Object* own = lookup(lookup(m.receiver)->named[kClassSlotInstVarNames - 1])) names = own->oops;
        return m.answer(newArray(names));
    }
    if (m.is("class") && isUserClass(m.receiver)) return m.answer(behaviorOf(m.receiver));
    return Outcome::NotMine;
}

// The two halves of a printString that a printOn: of the user's own takes part in: the objects
// it prints, and the whole text once the language has printed them.
Outcome printingParts(const Message& m) {
    const std::vector<OopType> parts = printedParts(m.receiver, printsByPrintOn);
    if (m.is("printStringParts")) return m.answer(newArray(parts));
    const Object* array = lookup(m.args[0]);
    if (!array || array->cls != kArrayClass) return m.wrongArgument("an Array of strings");
    std::vector<std::string> texts;
    for (OopType text : std::vector<OopType>(array->oops)) {
        texts.emplace_back();
        if (!stringBytes(text, &texts.back())) texts.back() = printString(text);
    }
    return m.answer(newString(printStringWithParts(m.receiver, printsByPrintOn, parts, texts)));
}

Outcome reflectionMethod(const Message& m) {
    if (m.is("basicPrintString")) return m.answer(newString(printString(m.receiver)));
    if (m.is("printStringParts") || m.is("printStringWithParts:")) return printingParts(m);
    if (m.is("isKindOf:") || m.is("isMemberOf:")) {
        if (!isClass(m.args[0])) return m.wrongArgument("a class");
        const OopType cls = classOf(m.receiver);
        return m.answer(boolOop(m.is("isMemberOf:") ? cls == m.args[0] : inheritsFrom(cls, m.args[0])));
    }
    if (!m.is("respondsTo:")) return Outcome::NotMine;
    if (classOf(m.args[0]) != symbolClass()) return m.wrongArgument("a symbol");
    std::string selector;
    stringBytes(m.args[0], &selector);
    Session* session = currentSession();
    const OopType behavior = behaviorOf(m.receiver);
    bool found = session && findMethod(session->execution, behavior, selector);
    for (OopType b = behavior; !found && b; b = superBehavior(b)) found = builtInResponds(b, selector);
    return m.answer(boolOop(found));
}

}  // namespace zafdb
