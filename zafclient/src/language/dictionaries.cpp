// Dictionaries and sets. A Dictionary holds its entries as pairs in its indexed part (a key,
// then its value) in the order they were first put, as Globals does; a Set its elements, each
// once. Keys and elements are told apart by = (numbers by value, strings by their bytes,
// anything else by identity). A small one is searched entry by entry; a larger one builds, at
// its first look-up, an index in memory from the hash of each key to its place (the stored
// form stays the pairs), kept up to date by its own at:put: and add:.
#include <cstring>

#include "methods.h"
#include "objects/object_args.h"
#include "objects/values.h"

namespace zafdb {

namespace {

constexpr size_t kEntry = 2;
// Keys up to which a search costs less than an index.
constexpr size_t kSearchedUpTo = 16;

// The places of the keys (dictionaries: every other element, from the first; sets: each one)
// by their hash. A key found by its contents (a string, a number kept as bytes) may change
// them, or show other ones once the view moves: an index holding one describes only the
// session and view it was built in, before the next change to an object of the byte format.
// Places by hash: open addressing, a probe from the hash's slot to the first empty one, over a
// table kept at most half full.
class Places {
public:
    void add(uint64_t hash, uint32_t place) {
        if (2 * (used_ + 1) > slots_.size()) grow();
        put(hash, place);
    }

    // The first place of a key of that hash that matches says holds it, or none.
    template <typename Matches>
    uint32_t find(uint64_t hash, uint32_t none, Matches matches) const {
        uint32_t found = none;
        if (slots_.empty()) return found;
        const size_t mask = slots_.size() - 1;
        for (size_t i = hash & mask; slots_[i].second; i = (i + 1) & mask) {
            const uint32_t place = slots_[i].second - 1;
            if (slots_[i].first == hash && place < found && matches(place)) found = place;
        }
        return found;
    }

private:
    void put(uint64_t hash, uint32_t place) {
        const size_t mask = slots_.size() - 1;
        size_t i = hash & mask;
        while (slots_[i].second) i = (i + 1) & mask;
        slots_[i] = {hash, place + 1};
        ++used_;
    }

    void grow() {
        std::vector<std::pair<uint64_t, uint32_t>> old(std::max<size_t>(64, 2 * slots_.size()));
        old.swap(slots_);
        used_ = 0;
        for (const auto& [hash, place] : old)
            if (place) put(hash, place - 1);
    }

    std::vector<std::pair<uint64_t, uint32_t>> slots_;  // (hash, place + 1); 0: empty
    size_t used_ = 0;
};

struct KeyIndex : ContentsIndex {
    Places places;
    size_t stride = 1;
    bool byContents = false;
    const Session* session = nullptr;
    uint64_t base = 0;
    uint64_t byteChange = 0;

    bool holds() const {
        if (!byContents) return true;
        const Session* now = currentSession();
        return now == session && (!now || now->base == base) && byteChanges() == byteChange;
    }
};

uint64_t mixed(uint64_t h) {
    h ^= h >> 33;
    h *= 0xff51afd7ed558ccdULL;
    return h ^ (h >> 33);
}

}  // namespace

uint64_t keyHash(OopType key, bool* byContents) {
    *byContents = false;
    int64_t integer;
    double real;
    std::string bytes;
    // Numbers equal by = hash alike: by their value as a double (one integer and the float of
    // its value are one key).
    const bool isInteger = integerValue(key, &integer);
    if (isInteger || floatValue(key, &real)) {
        if (isInteger) real = static_cast<double>(integer);
        *byContents = isHeapRef(key);
        if (real == 0.0) real = 0.0;  // -0.0 too
        uint64_t bits;
        std::memcpy(&bits, &real, sizeof bits);
        return mixed(bits);
    }
    static const OopType kSymbol = classNamed("Symbol");
    const OopType cls = classOf(key);
    if ((cls == kStringClass || cls == kSymbol) && stringBytes(key, &bytes)) {
        *byContents = true;
        uint64_t h = 1469598103934665603ULL;
        for (unsigned char c : bytes) h = (h ^ c) * 1099511628211ULL;
        return mixed(h);
    }
    return mixed(key);
}

namespace {

KeyIndex& indexOf(const Object& object, size_t stride) {
    auto* index = static_cast<KeyIndex*>(object.index.get());
    if (index && index->stride == stride && index->holds()) return *index;
    auto made = std::make_unique<KeyIndex>();
    made->stride = stride;
    for (size_t i = 0; i < object.oops.size(); i += stride) {
        bool byContents;
        made->places.add(keyHash(object.oops[i], &byContents), static_cast<uint32_t>(i));
        made->byContents = made->byContents || byContents;
    }
    if (const Session* session = currentSession()) {
        made->session = session;
        made->base = session->base;
    }
    made->byteChange = byteChanges();
    index = made.get();
    object.index.set(std::move(made));
    return *index;
}

// The place of key among the keys of object (every stride-th element), or the size when it
// holds none.
size_t placeOf(const Object& object, OopType key, size_t stride) {
    const size_t size = object.oops.size();
    if (size / stride <= kSearchedUpTo) {
        for (size_t i = 0; i < size; i += stride)
            if (equalValues(object.oops[i], key)) return i;
        return size;
    }
    bool byContents;
    // The first put of equal keys, as a search finds it.
    return indexOf(object, stride)
        .places.find(keyHash(key, &byContents), static_cast<uint32_t>(size),
                     [&](uint32_t place) { return equalValues(object.oops[place], key); });
}

// Appends key (with value for a dictionary) to the receiver, its index kept.
void appendKey(OopType receiver, const Object& object, size_t stride, OopType key, OopType value) {
    std::unique_ptr<ContentsIndex> kept = object.index.take();
    Object* changed = writable(receiver);
    const uint32_t place = static_cast<uint32_t>(changed->oops.size());
    changed->oops.push_back(key);
    if (stride == kEntry) changed->oops.push_back(value);
    auto* index = static_cast<KeyIndex*>(kept.get());
    if (!index || !index->holds()) return;
    bool byContents;
    index->places.add(keyHash(key, &byContents), place);
    // One without keys found by their contents describes them as they are from now on.
    if (byContents && !index->byContents) {
        index->byContents = true;
        index->session = currentSession();
        index->base = index->session ? index->session->base : 0;
        index->byteChange = byteChanges();
    }
    changed->index.set(std::move(kept));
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

std::vector<OopType> distinctValues(const std::vector<OopType>& values) {
    std::vector<OopType> distinct;
    Places places;
    for (OopType value : values) {
        bool byContents;
        const uint64_t hash = keyHash(value, &byContents);
        const uint32_t none = static_cast<uint32_t>(distinct.size());
        if (places.find(hash, none, [&](uint32_t place) { return equalValues(distinct[place], value); }) != none)
            continue;
        places.add(hash, none);
        distinct.push_back(value);
    }
    return distinct;
}

Outcome dictionaryMethod(const Message& m) {
    static const OopType kDictionary = classNamed("Dictionary");
    const Object* object = lookup(m.receiver);
    if (!object || !inheritsFrom(object->cls, kDictionary)) return Outcome::NotMine;
    const Object& dictionary = *object;
    if (m.is("size")) return m.answer(integerOop(static_cast<int64_t>(dictionary.oops.size() / kEntry)));
    if (m.is("keys")) return pairsOf(m, dictionary, 0);
    if (m.is("values")) return pairsOf(m, dictionary, 1);
    if (!m.is("at:") && !m.is("at:put:") && !m.is("includesKey:") && !m.is("removeKey:")) return Outcome::NotMine;
    const size_t at = placeOf(dictionary, m.args[0], kEntry);
    const bool present = at < dictionary.oops.size();
    if (m.is("includesKey:")) return m.answer(boolOop(present));
    if (m.is("at:")) return present ? m.answer(dictionary.oops[at + 1]) : noKey(m);
    bool refused;
    if (Outcome o = readOnly(m, dictionary, &refused); refused) return o;
    if (m.is("removeKey:") && !present) return noKey(m);
    OopType answer = m.args.back();
    if (!present) {
        appendKey(m.receiver, dictionary, kEntry, m.args[0], answer);
        recordChange(m.receiver);
        return m.answer(answer);
    }
    // A value put in place leaves the keys where they are: their index holds.
    std::unique_ptr<ContentsIndex> kept = m.is("removeKey:") ? nullptr : dictionary.index.take();
    Object* changed = writable(m.receiver);
    std::vector<OopType>& entries = changed->oops;
    if (kept) changed->index.set(std::move(kept));
    if (m.is("removeKey:")) {
        answer = entries[at + 1];
        entries.erase(entries.begin() + static_cast<std::ptrdiff_t>(at),
                      entries.begin() + static_cast<std::ptrdiff_t>(at + kEntry));
    } else {
        entries[at + 1] = answer;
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
    const size_t at = placeOf(*object, m.args[0], 1);
    const bool present = at < object->oops.size();
    if (m.is("includes:")) return m.answer(boolOop(present));
    if ((m.is("add:") && present)) return m.answer(m.args[0]);
    if (m.is("remove:") && !present) return noKey(m);
    bool refused;
    if (Outcome o = readOnly(m, *object, &refused); refused) return o;
    if (m.is("add:")) {
        appendKey(m.receiver, *object, 1, m.args[0], kNil);
    } else {
        std::vector<OopType>& elements = writable(m.receiver)->oops;
        elements.erase(elements.begin() + static_cast<std::ptrdiff_t>(at));
    }
    recordChange(m.receiver);
    return m.answer(m.args[0]);
}

}  // namespace zafdb
