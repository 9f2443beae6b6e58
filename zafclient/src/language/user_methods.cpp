// Finding the method of a send among the methods of the user's own (classes.h) and the
// language's own, and compiling the user's in the session that sends them.
#include <set>

#include "classes.h"
#include "code.h"
#include "objects/values.h"
#include "process.h"

namespace zafdb {

namespace {

// Class chains are walked this far at the most: a damaged superclass chain must not loop.
constexpr int kMaxChain = 64;

OopType metaclassClass() {
    static const OopType cls = classNamed("Metaclass");
    return cls;
}

OopType entryIn(const Object& dictionary, OopType key) {
    for (size_t i = 0; i + 1 < dictionary.oops.size(); i += 2)
        if (dictionary.oops[i] == key) return dictionary.oops[i + 1];
    return 0;
}

// The methods' dictionary of a built-in class, kept in Globals; nil for none.
OopType builtInMethods(OopType cls) {
    OopType all = kNil;
    if (!globalNamed(kBuiltInMethodsName, &all)) return kNil;
    const Object* dictionary = lookup(all);
    if (!dictionary || !inheritsFrom(dictionary->cls, classNamed("Dictionary"))) return kNil;
    const OopType found = entryIn(*dictionary, cls);
    return found ? found : kNil;
}

// The session's code of a method's source string for cls: compiled at its first send, and
// again when the source was changed since. Null when it does not compile (the store's text was
// changed into one that does not: the send then finds no method there).
const Method* compiled(ExecutionState& exec, OopType sourceOop, OopType cls) {
    std::string source;
    if (!stringBytes(sourceOop, &source)) return nullptr;
    auto found = exec.userMethods.find(sourceOop);
    if (found != exec.userMethods.end() && found->second.source == source && found->second.cls == cls)
        return &found->second.method;
    auto unit = std::make_shared<Unit>();
    std::string selector;
    CompileError error{};
    const std::vector<std::string> instVars = isClassSide(cls) ? std::vector<std::string>{} : allInstVarNames(cls);
    if (!compileUserMethod(source, cls, instVars, unit.get(), &selector, &error)) return nullptr;
    UserMethod& entry = exec.userMethods[sourceOop];
    if (entry.method.unit) exec.replacedCode.push_back(entry.method.unit);
    entry = {source, cls, {unit, selectorArity(selector)}};
    return &entry.method;
}

const Method* userMethodAt(ExecutionState& exec, OopType behavior, OopType selector) {
    const Object* dictionary = lookup(methodDictionaryOf(behavior));
    if (!dictionary) return nullptr;
    const OopType source = entryIn(*dictionary, selector);
    return source ? compiled(exec, source, behavior) : nullptr;
}

bool hasUserPrintOn(ExecutionState& exec, OopType receiver) {
    // What the classes asked about have, until methods change.
    static std::set<OopType> with, without;
    static uint64_t knownAt = 0;
    if (knownAt != gMethodsEpoch) with.clear(), without.clear(), knownAt = gMethodsEpoch;
    const OopType behavior = behaviorOf(receiver);
    if (with.count(behavior)) return true;
    if (without.count(behavior)) return false;
    const OopType selector = findSymbol("printOn:");
    bool user = false;
    // The language's own printOn: (Object's) is no reason: only the user's.
    for (OopType b = behavior; selector && b && !user; b = superBehavior(b))
        user = userMethodAt(exec, b, selector) != nullptr;
    (user ? with : without).insert(behavior);
    return user;
}

}  // namespace

bool printsByPrintOn(OopType oop) {
    Session* session = currentSession();
    return session && hasUserPrintOn(session->execution, oop);
}

bool isClassSide(OopType oop) {
    const Object* object = lookup(oop);
    return object && object->cls == metaclassClass() && object->named.size() > kMetaSlotMethods;
}

bool isUserClass(OopType oop) {
    const Object* object = lookup(oop);
    return object && object->cls == kClassClass && object->named.size() >= kClassSlotClassSide &&
           isClassSide(object->named[kClassSlotClassSide - 1]);
}

OopType behaviorOf(OopType receiver) {
    const OopType cls = classOf(receiver);
    if (cls != kClassClass) return cls;
    const Object* object = lookup(receiver);
    if (object->named.size() >= kClassSlotClassSide && isClassSide(object->named[kClassSlotClassSide - 1]))
        return object->named[kClassSlotClassSide - 1];
    return cls;
}

OopType superBehavior(OopType behavior) {
    const Object* object = lookup(behavior);
    if (!object) return 0;
    if (object->cls == metaclassClass()) {
        const Object* cls = lookup(object->named[kMetaSlotClass]);
        if (!cls || cls->cls != kClassClass) return 0;
        const OopType superclass = cls->named[kClassSlotSuperclass - 1];
        return isUserClass(superclass) ? behaviorOf(superclass) : kClassClass;
    }
    if (object->cls != kClassClass) return 0;
    const OopType superclass = object->named[kClassSlotSuperclass - 1];
    return superclass == kNil ? 0 : superclass;
}

std::vector<std::string> allInstVarNames(OopType cls) {
    std::vector<OopType> chain;
    for (int depth = 0; depth < kMaxChain && isUserClass(cls); ++depth) {
        chain.push_back(cls);
        cls = lookup(cls)->named[kClassSlotSuperclass - 1];
    }
    std::vector<std::string> names;
    for (auto c = chain.rbegin(); c != chain.rend(); ++c) {
        const Object* own = lookup(lookup(*c)->named[kClassSlotInstVarNames - 1]);
        if (!own) continue;
        for (OopType name : own->oops) {
            std::string text;
            names.push_back(stringBytes(name, &text) ? text : std::string());
        }
    }
    return names;
}

OopType methodDictionaryOf(OopType behavior) {
    const Object* object = lookup(behavior);
    if (!object) return kNil;
    if (object->cls == metaclassClass()) return object->named[kMetaSlotMethods];
    if (isUserClass(behavior)) return object->named[kClassSlotMethods - 1];
    return object->cls == kClassClass ? builtInMethods(behavior) : kNil;
}

const Method* findMethod(ExecutionState& exec, OopType behavior, const std::string& selector) {
    const OopType symbol = findSymbol(selector);  // no symbol: no method of the user's own
    for (int depth = 0; depth < kMaxChain && behavior; ++depth, behavior = superBehavior(behavior)) {
        if (symbol)
            if (const Method* method = userMethodAt(exec, behavior, symbol)) return method;
        // An entry without code stands for a built-in method that answers first.
        if (const Method* method = preludeMethodAt(behavior, selector)) return method->unit ? method : nullptr;
    }
    return nullptr;
}

const Method* printingMethod(ExecutionState& exec, OopType receiver, const std::string& selector,
                             const std::vector<OopType>& stack) {
    struct Printing {
        const char* selector;
        const char* source;
        Method method;
    };
    // The language prints the objects a printOn: of the user's own prints, and the library the
    // rest of the text around them.
    static Printing kPrinting[] = {
        {"printString",
         "printString ^self printStringWithParts: (self printStringParts collect: [:x | x printOnString])",
         {}},
        {"displayString", "displayString ^self printString", {}},
        {"print:", "print: anObject self nextPutAll: anObject printString", {}},
        {"printOnString", "printOnString | w | w := WriteStream on: String new. self printOn: w. ^w contents", {}},
    };
    if (selector.size() < 6 || selector.compare(0, 5, "print") != 0) {
        if (selector != "displayString") return nullptr;
    }
    for (Printing& p : kPrinting) {
        if (selector != p.selector) continue;
        const bool stream = selector == "print:";
        if (stream && classOf(receiver) != classNamed("WriteStream")) return nullptr;
        const OopType printed = stream ? stack.back() : receiver;
        // No symbol printOn: yet: no class has a printOn: of the user's own.
        if (!findSymbol("printOn:")) return nullptr;
        if (selector == "printOnString" ? !hasUserPrintOn(exec, printed)
                                        : printedParts(printed, printsByPrintOn).empty())
            return nullptr;
        if (!p.method.unit) {
            auto unit = std::make_shared<Unit>();
            std::string compiledSelector;
            CompileError error{};
            if (!compileMethod(p.source, unit.get(), &compiledSelector, &error, classNamed)) return nullptr;
            p.method = {unit, selectorArity(compiledSelector)};
        }
        return &p.method;
    }
    return nullptr;
}

void methodsChanged() {
    ++gMethodsEpoch;
}

void noteRunningSession() {
    static int last = 0;
    if (db().currentSession == last) return;
    last = db().currentSession;
    methodsChanged();
}

}  // namespace zafdb
