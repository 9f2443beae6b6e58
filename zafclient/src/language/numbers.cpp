// Integer and float arithmetic. Integers are exact 64-bit values: an overflow is an error,
// never a silent wrap. A float on either side makes the operation a float one.
#include <cmath>

#include "methods.h"
#include "objects/values.h"

namespace zafdb {

namespace {

// Answers arithmetic, comparisons and conversions for integers and floats. numberMethod decodes
// the receiver into a Number and picks unary or binary by the argument count; binary decodes the
// argument and goes on to compare, integerArithmetic or floatArithmetic. Two integers stay in
// 64-bit arithmetic, while a float on either side turns both into doubles through asDouble.
// Selectors are matched before the argument is decoded, so an unknown selector comes back as
// NotMine and a later handler can still take it.
struct Number {
    bool isFloat = false;
    int64_t integer = 0;
    double real = 0.0;
    double asDouble() const { return isFloat ? real : static_cast<double>(integer); }
};

// Integers are tried first. On false, isFloat has been set all the same, so the Number must not be
// used.
bool numberOf(OopType oop, Number* number) {
    if (integerValue(oop, &number->integer)) return true;
    number->isFloat = true;
    return floatValue(oop, &number->real);
}

// An integer result of a float operation, refused when it does not fit 64 bits.
Outcome answerTruncated(const Message& m, double value) {
    // The upper bound is exclusive because 2^63 is a double but one more than the largest int64_t.
    // Written as a negated range, the test also refuses NaN, for which both comparisons are false;
    // the cast below is undefined for such values.
    if (!(value >= -9.2233720368547758e18 && value < 9.2233720368547758e18))
        return m.fail(ErrorCode::kIntegerOverflow, formatFloat(value) + " has no 64-bit integer value");
    return m.answer(integerOop(static_cast<int64_t>(value)));
}

// The comparison the selector names, of two integers or two doubles.
template <typename T>
bool compared(const std::string& s, T x, T y) {
    // The last branch takes whatever is left as ~=, so only the six comparison selectors may reach
    // it.
    return s == "<" ? x < y : s == ">" ? x > y : s == "<=" ? x <= y : s == ">=" ? x >= y : s == "=" ? x == y : x != y;
}

Outcome compare(const Message& m, const Number& a, const Number& b) {
    // Two integers are compared as integers, since doubles cannot tell 9007199254740993 from
    // 9007199254740992.
    const bool result = !a.isFloat && !b.isFloat ? compared(m.selector, a.integer, b.integer)
                                                 : compared(m.selector, a.asDouble(), b.asDouble());
    return m.answer(boolOop(result));
}

// The order of the tests matters. Zero and the pair INT64_MIN, -1 are caught before any / or %,
// which C++ leaves undefined for them. The final else takes the remainder, so the selector must be
// one of binary's arithmetic names.
Outcome integerArithmetic(const Message& m, int64_t x, int64_t y) {
    const std::string& s = m.selector;
    const std::string text = std::to_string(x) + " " + s + " " + std::to_string(y);
    int64_t result = 0;
    bool overflow = false;
    if (s == "+")
        overflow = __builtin_add_overflow(x, y, &result);
    else if (s == "-")
        overflow = __builtin_sub_overflow(x, y, &result);
    else if (s == "*")
        overflow = __builtin_mul_overflow(x, y, &result);
    else if (y == 0)
        return m.fail(ErrorCode::kDivisionByZero, text);
    else if (x == INT64_MIN && y == -1)
        overflow = true;
    else if (s == "/") {
        // An exact quotient stays an integer; any other is a float.
        if (x % y != 0) return m.answer(newFloat(static_cast<double>(x) / static_cast<double>(y)));
        // 6 / 3 answers the integer 2, while 6 / 4 has already left above as the float 1.5.
        result = x / y;
    } else if (s == "//") {
        result = x / y;
        // C++ division rounds toward zero, but // rounds down. For -7 // 2 the quotient is -3 with
        // a remainder, the signs differ, and the result becomes -4.
        if (x % y != 0 && ((x < 0) != (y < 0))) --result;
    } else {
        result = x % y;
        // The remainder takes the divisor's sign, to match the rounding of //: -7 by 2 leaves -1,
        // corrected to 1, and -4 * 2 + 1 is -7 again.
        if (result != 0 && ((result < 0) != (y < 0))) result += y;
    }
    if (overflow) return m.fail(ErrorCode::kIntegerOverflow, text);
    return m.answer(integerOop(result));
}

Outcome floatArithmetic(const Message& m, double x, double y) {
    const std::string& s = m.selector;
    if (s == "+") return m.answer(newFloat(x + y));
    if (s == "-") return m.answer(newFloat(x - y));
    if (s == "*") return m.answer(newFloat(x * y));
    // Zero divisors, -0.0 included, are an error for the three division selectors, not an infinity
    // or NaN.
    if (y == 0.0) return m.fail(ErrorCode::kDivisionByZero, formatFloat(x) + " " + s + " " + formatFloat(y));
    if (s == "/") return m.answer(newFloat(x / y));
    if (s == "//") return answerTruncated(m, std::floor(x / y));
    // The same floored remainder as for integers: -7.5 by 2.0 floors -3.75 to -4, giving -7.5 +
    // 8.0 = 0.5.
    return m.answer(newFloat(x - std::floor(x / y) * y));
}

Outcome binary(const Message& m, const Number& a) {
    static const char* const kComparisons[] = {"<", ">", "<=", ">=", "=", "~="};
    static const char* const kArithmetic[] = {"+", "-", "*", "/", "//", "\\\\"};
    bool comparison = false, arithmetic = false;
    for (const char* name : kComparisons) comparison = comparison || m.is(name);
    for (const char* name : kArithmetic) arithmetic = arithmetic || m.is(name);
    bool extreme = m.is("max:") || m.is("min:");
    if (!comparison && !arithmetic && !extreme) return Outcome::NotMine;
    Number b;
    if (!numberOf(m.args[0], &b)) {
        // Equality with something that is no number is an answer, not an error: = gives false and
        // ~= gives true. Other selectors refuse the argument.
        if (m.is("=") || m.is("~=")) return m.answer(boolOop(m.is("~=")));
        return m.wrongArgument("a number");
    }
    if (comparison) return compare(m, a, b);
    if (extreme) {
        bool less = a.isFloat || b.isFloat ? a.asDouble() < b.asDouble() : a.integer < b.integer;
        // The original operand is answered, not a converted copy. For 3 max: 5, less is true and
        // min: is not asked, so the argument 5 wins. On a tie max: keeps the receiver and min: the
        // argument.
        return m.answer(less == m.is("min:") ? m.receiver : m.args[0]);
    }
    if (!a.isFloat && !b.isFloat) return integerArithmetic(m, a.integer, b.integer);
    return floatArithmetic(m, a.asDouble(), b.asDouble());
}

Outcome unary(const Message& m, const Number& a) {
    // abs of a negative number shares the path of negated; any other abs falls through and answers
    // the receiver.
    if (m.is("negated") || (m.is("abs") && (a.isFloat ? a.real < 0 : a.integer < 0))) {
        if (a.isFloat) return m.answer(newFloat(-a.real));
        // INT64_MIN has no positive counterpart in 64 bits, so negating it would overflow.
        if (a.integer == INT64_MIN)
            return m.fail(ErrorCode::kIntegerOverflow, std::to_string(a.integer) + " " + m.selector);
        return m.answer(integerOop(-a.integer));
    }
    if (m.is("abs")) return m.answer(m.receiver);
    if (m.is("asFloat")) return m.answer(a.isFloat ? m.receiver : newFloat(a.asDouble()));
    // trunc drops the fraction toward zero, so -2.7 becomes -2, unlike //, which rounds down.
    if (m.is("asInteger")) return a.isFloat ? answerTruncated(m, std::trunc(a.real)) : m.answer(m.receiver);
    if (m.is("sqrt")) {
        if (a.asDouble() < 0) return m.fail(ErrorCode::kBadArgument, "sqrt of a negative number");
        return m.answer(newFloat(std::sqrt(a.asDouble())));
    }
    return Outcome::NotMine;
}

}  // namespace

Outcome numberMethod(const Message& m) {
    Number a;
    if (!numberOf(m.receiver, &a)) return Outcome::NotMine;
    if (m.args.size() == 1) return binary(m, a);
    if (m.args.empty()) return unary(m, a);
    return Outcome::NotMine;
}

}  // namespace zafdb
