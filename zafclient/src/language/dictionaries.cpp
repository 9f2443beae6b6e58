// Dictionaries and sets. A Dictionary holds its entries as pairs in its indexed part (a key,
// then its value) in the order they were first put, as Globals does; a Set its elements, each
// once. Keys and elements are told apart by = (numbers by value, strings by their bytes,
// anything else by identity); looking one up goes through the entries one by one.
#include "methods.h"
#include "objects/object_args.h"
#include "objects/values.h"

namespace zafdb {

namespace {

constexpr size_t kEntry = 2;

// The index of the key's pair, or the size when there is none.
size_t entryOf(const Object& dictionary, OopType key) {
    for (size_t i = 0; i + 1 < dictionary.oops.size(); i += kEntry)
        if (equalValues(dictionary.oops[i], key)) return i;
    return dictionary.oops.size();
}

Outcome noKey(const Message& m) {
    return m.fail(ErrorCode::kKeyNotFound, printString(m.args[0]) + " in " + printString(m.receiver));
}

Outcome readOnly(const Message& m, const Object& object, bool* refused) {
    const char* reason = readOnlyReason(m.receiver, object);
    *refused = reason != nullptr;
    return reason ? m.fail(ErrorCode::kReadOnly, printString(m.receiver) + " " + reason) : Outcome::Done;
}

Outcome pairsOf(const Message& m, const Object& dictionary, size_t first) {
    std::vector<OopType> out;
    for (size_t i = first; i < dictionary.oops.size(); i += kEntry) out.push_back(dictionary.oops[i]);
    return m.answer(newArray(out));
}

}  // namespace

Outcome dictionaryMethod(const Message& m) {
    static const OopType kDictionary = classNamed("Dictionary");
    const Object* object = lookup(m.receiver);
    if (!object || !inheritsFrom(object->cls, kDictionary)) return Outcome::NotMine;
    const Object& dictionary = *object;
    if (m.is("size")) return m.answer(integerOop(static_cast<int64_t>(dictionary.oops.size() / kEntry)));
    if (m.is("keys")) return pairsOf(m, dictionary, 0);
    if (m.is("values")) return pairsOf(m, dictionary, 1);
    if (!m.is("at:") && !m.is("at:put:") && !m.is("includesKey:") && !m.is("removeKey:")) return Outcome::NotMine;
    const size_t at = entryOf(dictionary, m.args[0]);
    const bool present = at < dictionary.oops.size();
    if (m.is("includesKey:")) return m.answer(boolOop(present));
    if (m.is("at:")) return present ? m.answer(dictionary.oops[at + 1]) : noKey(m);
    bool refused;
    if (Outcome o = readOnly(m, dictionary, &refused); refused) return o;
    if (m.is("removeKey:") && !present) return noKey(m);
    std::vector<OopType>& entries = writable(m.receiver)->oops;
    OopType answer = m.args.back();
    if (m.is("removeKey:")) {
        answer = entries[at + 1];
        entries.erase(entries.begin() + static_cast<std::ptrdiff_t>(at),
                      entries.begin() + static_cast<std::ptrdiff_t>(at + kEntry));
    } else if (present) {
        entries[at + 1] = answer;
    } else {
        entries.push_back(m.args[0]);
        entries.push_back(answer);
    }
    recordChange(m.receiver);
    return m.answer(answer);
}

Outcome setMethod(const Message& m) {
    static const OopType kSet = classNamed("Set");
    const Object* object = lookup(m.receiver);
    if (!object || object->cls != kSet) return Outcome::NotMine;
    if (m.is("size")) return m.answer(integerOop(static_cast<int64_t>(object->oops.size())));
    if (!m.is("add:") && !m.is("remove:") && !m.is("includes:")) return Outcome::NotMine;
    size_t at = 0;
    while (at < object->oops.size() && !equalValues(object->oops[at], m.args[0])) ++at;
    const bool present = at < object->oops.size();
    if (m.is("includes:")) return m.answer(boolOop(present));
    if ((m.is("add:") && present)) return m.answer(m.args[0]);
    if (m.is("remove:") && !present) return noKey(m);
    bool refused;
    if (Outcome o = readOnly(m, *object, &refused); refused) return o;
    std::vector<OopType>& elements = writable(m.receiver)->oops;
    if (m.is("add:"))
        elements.push_back(m.args[0]);
    else
        elements.erase(elements.begin() + static_cast<std::ptrdiff_t>(at));
    recordChange(m.receiver);
    return m.answer(m.args[0]);
}

}  // namespace zafdb
