// Values and new objects: integers, doubles, booleans, characters, instances and calendars.
// Outside a session every operation is refused; a bad argument raises and answers a neutral
// value (nil, 0).
#include <algorithm>
#include <iterator>
#include <string>

#include "objects/object_args.h"
#include "objects/values.h"
#include "table/operations.h"

namespace zafdb {

namespace {

// Only raises; each caller still returns its own neutral value afterwards.
void wrongKind(const char* operation, OopType oop, const char* wanted) {
    raise(ErrorCode::kWrongClass, std::string(operation) + ": " + std::to_string(oop) + " is not " + wanted);
}

// The argument of a decoder: raises for no object and answers false; true when it exists.
bool exists(OopType oop, const char* operation) {
    if (namesSomething(oop)) return true;
    raise(ErrorCode::kNoSuchObject, std::string(operation) + ": " + std::to_string(oop));
    return false;
}

}  // namespace

OopType opOopOfInt(int32_t value) {
    if (!requireSession("ZafOopOfInt")) return kNil;
    return integerOop(value);
}

OopType opOopOfDouble(double value) {
    if (!requireSession("ZafOopOfDouble")) return kNil;
    return newFloat(value);
}

// A false and a failed call both answer 0, and only the raised error tells them apart. Values
// other than the two booleans are not converted: they raise kWrongClass.
int opBoolOf(OopType oop) {
    // The order matters: without a session the reference is not looked at, and a call leaves one
    // error, not two.
    if (!requireSession("ZafBoolOf") || !exists(oop, "ZafBoolOf")) return 0;
    if (oop == kTrue) return 1;
    if (oop != kFalse) wrongKind("ZafBoolOf", oop, "a boolean");
    return 0;
}

int opCharOf(OopType oop) {
    if (!requireSession("ZafCharOf") || !exists(oop, "ZafCharOf")) return 0;
    if (isCharOop(oop)) return static_cast<int>(charCode(oop));
    wrongKind("ZafCharOf", oop, "a character");
    return 0;
}

double opDoubleOf(OopType oop) {
    if (!requireSession("ZafDoubleOf") || !exists(oop, "ZafDoubleOf")) return 0.0;
    double value = 0.0;
    if (!floatValue(oop, &value)) wrongKind("ZafDoubleOf", oop, "a double");
    return value;
}

int32_t opIntOf(OopType oop) {
    if (!requireSession("ZafIntOf") || !exists(oop, "ZafIntOf")) return 0;
    int64_t value = 0;
    if (!integerValue(oop, &value)) {
        wrongKind("ZafIntOf", oop, "an integer");
        return 0;
    }
    // The value is decoded in 64 bits first, so that one too large for the result is refused
    // instead of cut: 2147483648, one above INT32_MAX, raises kIntegerOverflow and answers 0.
    if (value < INT32_MIN || value > INT32_MAX) {
        raise(ErrorCode::kIntegerOverflow, "ZafIntOf: " + std::to_string(value) + " does not fit 32 bits");
        return 0;
    }
    return static_cast<int32_t>(value);
}

OopType opNewObject(OopType cls) {
    if (!requireSession("ZafNewObject") || !classOrRaise(cls, "ZafNewObject")) return kNil;
    // An empty text means that the class may be instantiated; otherwise the text is the reason and
    // becomes part of the error. It is asked before newInstance, so a refusal makes no object.
    if (const std::string refusal = namedSizeRefusal(cls); !refusal.empty()) {
        raise(ErrorCode::kBadArgument, "ZafNewObject: " + refusal);
        return kNil;
    }
    return newInstance(cls);
}

// All arguments are checked before newInstance, so a refused call leaves no half-filled calendar
// behind. The class itself may be kCalendarClass or one that inherits from it.
OopType opNewCalendar(OopType cls, const CalendarFields* fields) {
    const char* operation = "ZafNewCalendar";
    if (!requireSession(operation) || !classOrRaise(cls, operation)) return kNil;
    if (!inheritsFrom(cls, kCalendarClass)) {
        wrongKind(operation, cls, "a calendar class");
        return kNil;
    }
    if (!fields) {
        raise(ErrorCode::kBadArgument, "ZafNewCalendar: no fields");
        return kNil;
    }
    // The reference is stored in the calendar as it is, so it must name something; nil passes,
    // being a valid immediate.
    if (!exists(fields->extraRef, operation)) return kNil;
    // Calendar slots: year, day of the year, milliseconds, extraRef (see values.h).
    const OopType slots[] = {integerOop(fields->year), integerOop(fields->dayOfYear), integerOop(fields->milliseconds),
                             fields->extraRef};
    OopType calendar = newInstance(cls);
    std::vector<OopType>& named = writable(calendar)->named;
    // The copy below writes four elements and needs that many to exist. A class that gives its
    // instances more, say 6, keeps slots 5 and 6 as newInstance made them.
    if (named.size() < 4) named.resize(4, kNil);
    std::copy(std::begin(slots), std::end(slots), named.begin());
    return calendar;
}

}  // namespace zafdb
