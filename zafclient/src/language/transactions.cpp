// The database's side of the language: Globals, the named roots every session shares, and
// System, which commits and aborts the session's transaction.
#include <algorithm>

#include "methods.h"
#include "objects/object_args.h"
#include "objects/values.h"

namespace zafdb {

namespace {

constexpr const char* kSystemName = "System";
constexpr const char* kGlobalsName = "Globals";

// Globals holds its entries as pairs in its indexed part: a symbol, then its value.
constexpr size_t kEntry = 2;

// The index of the entry of a key in the Globals the view reads, or the size when there is none.
size_t entryOf(const Object& globals, OopType key) {
    for (size_t i = 0; i + 1 < globals.oops.size(); i += kEntry)
        if (globals.oops[i] == key) return i;
    return globals.oops.size();
}

bool isSymbol(OopType oop) {
    static const OopType kSymbolClass = classNamed("Symbol");
    return classOf(oop) == kSymbolClass;
}

Outcome noGlobal(const Message& m) {
    return m.fail(ErrorCode::kUndefinedVariable, "no global named " + printString(m.args[0]));
}

// The keys (first 0) or the values (first 1) of the entries.
Outcome entriesOf(const Message& m, const Object& globals, size_t first) {
    std::vector<OopType> out;
    for (size_t i = first; i < globals.oops.size(); i += kEntry) out.push_back(globals.oops[i]);
    return m.answer(newArray(out));
}

Outcome putGlobal(const Message& m, const Object& globals) {
    const std::string refusal = keptNameRefusal(displayString(m.args[0]), "a global");
    if (!refusal.empty()) return m.fail(ErrorCode::kBadArgument, refusal);
    const size_t at = entryOf(globals, m.args[0]);
    std::vector<OopType>& entries = writable(m.receiver)->oops;
    if (at < globals.oops.size()) {
        entries[at + 1] = m.args[1];
    } else {
        entries.push_back(m.args[0]);
        entries.push_back(m.args[1]);
    }
    recordChange(m.receiver);
    return m.answer(m.args[1]);
}

Outcome removeGlobal(const Message& m, const Object& globals) {
    const size_t at = entryOf(globals, m.args[0]);
    if (at == globals.oops.size()) return noGlobal(m);
    const OopType value = globals.oops[at + 1];
    std::vector<OopType>& entries = writable(m.receiver)->oops;
    entries.erase(entries.begin() + static_cast<std::ptrdiff_t>(at),
                  entries.begin() + static_cast<std::ptrdiff_t>(at + kEntry));
    recordChange(m.receiver);
    return m.answer(value);
}

// The conflict's text names the objects, as many as its arguments can carry.
SendFailure conflictFailure(const std::vector<OopType>& conflicts) {
    const size_t named = std::min(conflicts.size(), static_cast<size_t>(kMaxErrorArgs));
    std::string detail = "another session committed a change to";
    for (size_t i = 0; i < named; ++i) detail += (i ? ", " : " ") + std::to_string(conflicts[i]);
    if (conflicts.size() > named) detail += " and " + std::to_string(conflicts.size() - named) + " more";
    detail += "; abort to go on";
    return {ErrorCode::kCommitConflict, detail, std::vector<OopType>(conflicts.begin(), conflicts.begin() + named)};
}

}  // namespace

const char* whatToDo(ErrorCode failure) {
    if (failure == ErrorCode::kFileBusy)
        return "; nothing was written and the changes are kept: commit again, or abort to drop them";
    return "; abort to go on";
}

std::string keptNameRefusal(const std::string& name, const char* what) {
    if (name == kSystemName)
        return name + " is the language's own name (System commit, System abort) and cannot be " + what;
    if (name == kGlobalsName) return name + " is the language's own name (the globals) and cannot be " + what;
    return {};
}

bool keptName(const std::string& name, OopType* value) {
    if (name == kSystemName) {
        *value = classNamed(kSystemName);
        return true;
    }
    if (name == kGlobalsName) {
        *value = db().globals;
        return true;
    }
    return false;
}

bool globalNamed(const std::string& name, OopType* value) {
    const OopType symbol = findSymbol(name);
    if (!symbol) return false;  // no symbol, so no global of that name
    const Object* globals = lookup(db().globals);
    if (!globals) return false;  // every view reads some image of it; never null unless the store is damaged
    const size_t at = entryOf(*globals, symbol);
    if (at == globals->oops.size()) return false;
    *value = globals->oops[at + 1];
    return true;
}

Outcome globalsMethod(const Message& m) {
    const Object* image = m.receiver == db().globals ? lookup(m.receiver) : nullptr;
    if (!image) return Outcome::NotMine;
    const Object& globals = *image;
    if (m.is("size")) return m.answer(integerOop(static_cast<int64_t>(globals.oops.size() / kEntry)));
    if (m.is("keys")) return entriesOf(m, globals, 0);
    if (m.is("values")) return entriesOf(m, globals, 1);
    if (!m.is("at:") && !m.is("at:put:") && !m.is("includesKey:") && !m.is("removeKey:")) return Outcome::NotMine;
    if (!isSymbol(m.args[0])) return m.wrongArgument("a symbol");
    if (m.is("at:put:")) return putGlobal(m, globals);
    if (m.is("removeKey:")) return removeGlobal(m, globals);
    const size_t at = entryOf(globals, m.args[0]);
    if (m.is("includesKey:")) return m.answer(boolOop(at < globals.oops.size()));
    return at < globals.oops.size() ? m.answer(globals.oops[at + 1]) : noGlobal(m);
}

Outcome systemMethod(const Message& m) {
    static const OopType kSystemClass = classNamed(kSystemName);
    if (m.receiver != kSystemClass || (!m.is("commit") && !m.is("abort"))) return Outcome::NotMine;
    Session& session = *currentSession();
    if (m.is("abort")) {
        if (std::optional<StoreFailure> failure = abortSession(session)) return m.fail(failure->code, failure->detail);
        return m.answer(kTrue);
    }
    SessionCommit commit = commitSession(session);
    // Another process holds the file's lock: an execution tries again at its next poll.
    if (commit.failure && commit.failure->code == ErrorCode::kFileBusy && session.waitsAtPolls)
        throw StoreWait{*commit.failure};
    if (commit.committed) return m.answer(kTrue);
    if (commit.failure) return m.fail(commit.failure->code, commit.failure->detail + whatToDo(commit.failure->code));
    *m.failure = conflictFailure(commit.conflicts);
    return Outcome::Failed;
}

}  // namespace zafdb
