// Ordered collections (their elements are the indexed part, in order), intervals (from, to
// and by in named slots: `1 to: 10` holds no elements), and what every collection converts to
// (asArray, asOrderedCollection, asSet, reverse, copyFrom:to:, species withAll:). The
// enumeration protocol (do:, collect:, ...) is written in the language (prelude.cpp).
#include <algorithm>

#include "methods.h"
#include "objects/object_args.h"
#include "objects/values.h"

namespace zafdb {

namespace {

// The elements a conversion copies at the most: an interval may stand for far more.
constexpr int64_t kMaxElements = 1 << 24;

// The lookup runs on the first call and its result is kept for the rest of the run, so the class
// must be there to find by then. The two functions below work the same way.
OopType orderedClass() {
    static const OopType cls = classNamed("OrderedCollection");
    return cls;
}

OopType intervalClass() {
    static const OopType cls = classNamed("Interval");
    return cls;
}

OopType setClass() {
    static const OopType cls = classNamed("Set");
    return cls;
}

// Exact class tests: an instance of a subclass of String or Symbol does not count, here or in the
// callers.
bool isByteString(const Object& object) {
    static const OopType kSymbol = classNamed("Symbol");
    return object.cls == kStringClass || object.cls == kSymbol;
}

// Both ends are included, and by must not be 0 because size() divides by it. From 1 to 10 by 3
// gives 9 / 3 + 1 = 4 elements (1, 4, 7, 10); from 10 to 1 by -4 gives 9 / 4 + 1 = 3 (10, 6, 2).
// An end that lies against the direction of the step gives 0.
struct Interval {
    int64_t from = 0, to = 0, by = 1;
    int64_t size() const {
        if (by > 0 ? to < from : to > from) return 0;
        return (by > 0 ? (to - from) / by : (from - to) / -by) + 1;
    }
};

// Reads the three named slots in the order intervalMethod stores them. On false, *interval may be
// partly filled and must not be used; on true, by is not 0, as size() needs.
bool intervalOf(OopType oop, Interval* interval) {
    const Object* object = lookup(oop);
    if (!object || object->cls != intervalClass() || object->named.size() < 3) return false;
    return integerValue(object->named[0], &interval->from) && integerValue(object->named[1], &interval->to) &&
           integerValue(object->named[2], &interval->by) && interval->by != 0;
}

OopType newOrdered(const std::vector<OopType>& elements) {
    Object object;
    object.cls = orderedClass();
    object.format = kFormat2;
    object.oops = elements;
    return allocate(std::move(object));
}

OopType newSet(const std::vector<OopType>& elements) {
    Object object;
    object.cls = setClass();
    object.oops = distinctValues(elements);
    return allocate(std::move(object));
}

// A new collection of class cls (Array, OrderedCollection, Set, String) holding elements.
bool collectionOf(OopType cls, const std::vector<OopType>& elements, OopType* made, const Message& m,
                  Outcome* outcome) {
    // The comma stores the new object and then returns true. The class tests are exact, so a
    // subclass of one of these four reaches the failure at the end.
    if (cls == kArrayClass) return *made = newArray(elements), true;
    if (cls == orderedClass()) return *made = newOrdered(elements), true;
    if (cls == setClass()) return *made = newSet(elements), true;
    if (cls == kStringClass) {
        // A string holds one-byte characters: other elements (what collect: answered) make an array.
        std::string bytes;
        for (OopType e : elements) {
            // One element that does not fit turns the whole result into an array, and the bytes
            // gathered so far are dropped. Code 0xFF still fits, 0x100 does not; no elements at
            // all give an empty string.
            if (!isCharOop(e) || charCode(e) > 0xFF) return *made = newArray(elements), true;
            bytes += static_cast<char>(charCode(e));
        }
        return *made = newString(bytes), true;
    }
    *outcome = m.fail(ErrorCode::kBadArgument, "no collection of class " + className(cls) + " made from elements");
    return false;
}

// The class that a reversed or partial copy of oop gets. Symbols, intervals and dictionaries are
// mapped to a class collectionOf can build; anything else keeps its own class.
OopType speciesOf(OopType oop) {
    static const OopType kSymbol = classNamed("Symbol");
    const OopType cls = classOf(oop);
    if (cls == kSymbol) return kStringClass;
    if (cls == intervalClass() || inheritsFrom(cls, classNamed("Dictionary"))) return kArrayClass;
    return cls;
}

// Turns a 1-based range with both ends included into a 0-based one that excludes its end: 2 and 4
// become *from = 1 and *to = 4, three elements. *from and *to are set only on true.
bool rangeArguments(const Message& m, size_t size, size_t* from, size_t* to, Outcome* outcome) {
    int64_t a, b;
    if (!integerValue(m.args[0], &a) || !integerValue(m.args[1], &b)) {
        *outcome = m.wrongArgument("integer indices");
        return false;
    }
    // b = a - 1 is allowed and means an empty range, so 1 and 0 work on an empty collection. What
    // passes satisfies from <= to <= size, which the iterator arithmetic in sequenceMethod relies
    // on. Testing a < 1 first keeps a - 1 from overflowing.
    if (a < 1 || b < a - 1 || b > static_cast<int64_t>(size)) {
        *outcome = m.fail(ErrorCode::kIndexOutOfRange, "copyFrom: " + std::to_string(a) + " to: " + std::to_string(b) +
                                                           " of a collection of size " + std::to_string(size));
        return false;
    }
    *from = static_cast<size_t>(a - 1);
    *to = static_cast<size_t>(b);
    return true;
}

Outcome converted(const Message& m, OopType cls, const std::vector<OopType>& elements) {
    OopType made;
    Outcome outcome;
    return collectionOf(cls, elements, &made, m, &outcome) ? m.answer(made) : outcome;
}

// Messages to a class: Array withAll: aCollection, and the like.
Outcome classSide(const Message& m) {
    if (!m.is("withAll:") || !isClass(m.receiver)) return Outcome::NotMine;
    std::vector<OopType> elements;
    if (!elementsOf(m.args[0], &elements)) return m.wrongArgument("a collection");
    return converted(m, m.receiver, elements);
}

// Sets *index, 0-based, only when it answers Done; any other outcome is the failure for the caller
// to return as it is.
Outcome checkedIndex(const Message& m, size_t size, size_t* index) {
    int64_t value;
    if (!integerValue(m.args[0], &value)) return m.wrongArgument("an integer index");
    // Values below 1 are ruled out first, so the cast to unsigned never sees a negative number.
    if (value < 1 || static_cast<uint64_t>(value) > size)
        return m.fail(ErrorCode::kIndexOutOfRange,
                      "index " + std::to_string(value) + " of a collection of size " + std::to_string(size));
    *index = static_cast<size_t>(value - 1);
    return Outcome::Done;
}

Outcome emptyFailure(const Message& m) {
    return m.fail(ErrorCode::kIndexOutOfRange, "#" + m.selector + " of an empty " + className(classOf(m.receiver)));
}

}  // namespace

// Numbers compare by value, strings and symbols by their bytes, so a String equals a Symbol with
// the same characters. Everything else is equal only to itself: two arrays with the same elements
// are not equal here.
bool equalValues(OopType a, OopType b) {
    if (a == b) return true;
    int64_t x, y;
    double p, q;
    const bool xi = integerValue(a, &x), yi = integerValue(b, &y);
    const bool pf = !xi && floatValue(a, &p), qf = !yi && floatValue(b, &q);
    if ((xi || pf) && (yi || qf)) {
        if (xi && yi) return x == y;
        // With a float on either side both become doubles, so 3 equals 3.0; two integers were
        // already compared exactly above.
        return (xi ? static_cast<double>(x) : p) == (yi ? static_cast<double>(y) : q);
    }
    const Object* first = lookup(a);
    const Object* second = lookup(b);
    if (!first || !second || !isByteString(*first) || !isByteString(*second)) return false;
    return first->bytes == second->bytes;
}

// Pass an empty vector: some branches append to it and the last one replaces its contents. On
// false nothing has been added.
bool elementsOf(OopType collection, std::vector<OopType>* elements) {
    Interval interval;
    if (intervalOf(collection, &interval)) {
        // Checked before the loop, so an interval of more than 16777216 elements is refused
        // without allocating for them.
        if (interval.size() > kMaxElements) return false;
        for (int64_t i = 0; i < interval.size(); ++i) elements->push_back(integerOop(interval.from + i * interval.by));
        return true;
    }
    const Object* object = lookup(collection);
    if (!object) return false;
    if (isByteString(*object)) {
        // Each byte becomes a character of code 0 to 255, which is why collectionOf can always
        // turn these elements back into a string.
        for (uint8_t byte : object->bytes) elements->push_back(charOop(byte));
        return true;
    }
    if (inheritsFrom(object->cls, classNamed("Dictionary"))) {
        // Takes the odd positions only: of four slots, those at 1 and 3.
        for (size_t i = 1; i < object->oops.size(); i += 2) elements->push_back(object->oops[i]);
        return true;
    }
    if (object->cls == kArrayClass || object->cls == orderedClass() || object->cls == setClass()) {
        *elements = object->oops;
        return true;
    }
    return false;
}

Outcome orderedMethod(const Message& m) {
    const Object* object = lookup(m.receiver);
    if (!object || object->cls != orderedClass()) return Outcome::NotMine;
    const std::vector<OopType>& oops = object->oops;
    if (m.is("size")) return m.answer(integerOop(static_cast<int64_t>(oops.size())));
    if (m.is("first") || m.is("last")) {
        if (oops.empty()) return emptyFailure(m);
        return m.answer(m.is("first") ? oops.front() : oops.back());
    }
    if (m.is("at:")) {
        size_t index;
        if (Outcome o = checkedIndex(m, oops.size(), &index); o != Outcome::Done) return o;
        return m.answer(oops[index]);
    }
    const bool change = m.is("add:") || m.is("addLast:") || m.is("addFirst:") || m.is("removeFirst") ||
                        m.is("removeLast") || m.is("addAll:") || m.is("at:put:") || m.is("removeAll");
    if (!change) return Outcome::NotMine;
    // Comes before the argument checks, so a read-only collection reports kReadOnly even when the
    // index is wrong too.
    if (const char* reason = readOnlyReason(m.receiver, *object))
        return m.fail(ErrorCode::kReadOnly, printString(m.receiver) + " " + reason);
    // The last argument is the default answer: the element for add:, the value rather than the
    // index for at:put:, the given collection for addAll:. The removing branches below replace it.
    OopType answer = m.args.empty() ? kNil : m.args.back();
    std::vector<OopType> added;
    // The elements are copied out before the receiver is touched, so a collection can be added to
    // itself: three elements become six. Inserting a vector's own range into itself is not
    // allowed.
    if (m.is("addAll:") && !elementsOf(m.args[0], &added)) return m.wrongArgument("a collection");
    size_t index = 0;
    if (m.is("at:put:")) {
        if (Outcome o = checkedIndex(m, oops.size(), &index); o != Outcome::Done) return o;
    }
    if ((m.is("removeFirst") || m.is("removeLast")) && oops.empty()) return emptyFailure(m);
    // Everything that can be refused has been refused above, so a failed message leaves the
    // collection unchanged.
    std::vector<OopType>& elements = writable(m.receiver)->oops;
    if (m.is("add:") || m.is("addLast:")) {
        elements.push_back(answer);
    } else if (m.is("addFirst:")) {
        elements.insert(elements.begin(), answer);
    } else if (m.is("removeFirst")) {
        answer = elements.front();
        elements.erase(elements.begin());
    } else if (m.is("removeLast")) {
        answer = elements.back();
        elements.pop_back();
    } else if (m.is("addAll:")) {
        elements.insert(elements.end(), added.begin(), added.end());
    } else if (m.is("removeAll")) {
        elements.clear();
        answer = m.receiver;
    } else {
        // Only at:put: should get here. A selector added to the change list without its own branch
        // would land here and overwrite the first element, as index starts at 0.
        elements[index] = answer;
    }
    recordChange(m.receiver);
    return m.answer(answer);
}

// Serves two kinds of receiver: an integer, for which to: and to:by: make an interval, and an
// interval, whose answers are computed from its three numbers without building elements, so
// kMaxElements does not limit them.
Outcome intervalMethod(const Message& m) {
    int64_t start;
    if (integerValue(m.receiver, &start) && (m.is("to:") || m.is("to:by:"))) {
        int64_t stop, by = 1;
        if (!integerValue(m.args[0], &stop) || (m.args.size() > 1 && !integerValue(m.args[1], &by)))
            return m.wrongArgument("an integer");
        if (by == 0) return m.fail(ErrorCode::kBadArgument, "an interval's step cannot be 0");
        Object object;
        object.cls = intervalClass();
        // The order is from, to, by, as intervalOf reads it. An end before the start is accepted:
        // 5 to: 1 makes an interval of size 0.
        object.named = {m.receiver, m.args[0], integerOop(by)};
        return m.answer(allocate(std::move(object)));
    }
    Interval interval;
    if (!intervalOf(m.receiver, &interval)) return Outcome::NotMine;
    const int64_t size = interval.size();
    if (m.is("size")) return m.answer(integerOop(size));
    if (m.is("first")) return m.answer(integerOop(interval.from));
    if (m.is("last")) return m.answer(integerOop(interval.from + (size - 1) * interval.by));
    if (m.is("increment")) return m.answer(integerOop(interval.by));
    if (m.is("at:")) {
        int64_t i;
        if (!integerValue(m.args[0], &i)) return m.wrongArgument("an integer index");
        if (i < 1 || i > size)
            return m.fail(ErrorCode::kIndexOutOfRange,
                          "index " + std::to_string(i) + " of an interval of size " + std::to_string(size));
        // In 1 to 10 by 3, index 3 gives 1 + 2 * 3 = 7.
        return m.answer(integerOop(interval.from + (i - 1) * interval.by));
    }
    return Outcome::NotMine;
}

Outcome sequenceMethod(const Message& m) {
    if (Outcome o = classSide(m); o != Outcome::NotMine) return o;
    const bool known = m.is("asArray") || m.is("asOrderedCollection") || m.is("asSet") || m.is("reverse") ||
                       m.is("reversed") || m.is("copyFrom:to:") || m.is("species") || m.is("first") || m.is("last");
    // Unknown selectors leave before elementsOf, which may copy a large collection.
    if (!known) return Outcome::NotMine;
    std::vector<OopType> elements;
    // Doubles as the test that the receiver is a collection, so it also runs for species, which
    // does not use the elements.
    if (!elementsOf(m.receiver, &elements)) return Outcome::NotMine;
    if (m.is("species")) return m.answer(speciesOf(m.receiver));
    if (m.is("asArray")) return m.answer(newArray(elements));
    if (m.is("asOrderedCollection")) return m.answer(newOrdered(elements));
    if (m.is("asSet")) return m.answer(newSet(elements));
    if (m.is("first") || m.is("last")) {
        if (elements.empty()) return emptyFailure(m);
        return m.answer(m.is("first") ? elements.front() : elements.back());
    }
    if (m.is("reverse") || m.is("reversed")) {
        std::reverse(elements.begin(), elements.end());
        // The species decides the result's class: reversing the interval 1 to: 3 gives an Array of
        // 3, 2, 1, and reversing a Symbol gives a String.
        return converted(m, speciesOf(m.receiver), elements);
    }
    size_t from, to;
    Outcome outcome;
    // Only copyFrom:to: is left here, so both arguments that rangeArguments reads are present. For
    // 'abcd' from 2 to 3 it yields 1 and 3, and the copy is 'bc'.
    if (!rangeArguments(m, elements.size(), &from, &to, &outcome)) return outcome;
    return converted(m, speciesOf(m.receiver),
                     std::vector<OopType>(elements.begin() + static_cast<std::ptrdiff_t>(from),
                                          elements.begin() + static_cast<std::ptrdiff_t>(to)));
}

}  // namespace zafdb
