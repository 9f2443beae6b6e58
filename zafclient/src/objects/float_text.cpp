// The shortest text of a double that reads back as the same double.
#include "objects/float_text.h"

#include <cfloat>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

namespace zafdb {

namespace {

// A decimal of at most 17 significant digits: digits * 10^(exponent - (count - 1)).
struct Decimal {
    uint64_t digits = 0;
    int count = 0;
    int exponent = 0;
};

// The correctly rounded decimal of `count` significant digits, from printf's %e.
Decimal rounded(double value, int count) {
    char text[40];
    std::snprintf(text, sizeof text, "%.*e", count - 1, value);
    Decimal decimal;
    decimal.count = count;
    const char* at = text;
    for (; *at != 'e'; ++at)
        if (*at >= '0' && *at <= '9') decimal.digits = decimal.digits * 10 + uint64_t(*at - '0');
    decimal.exponent = std::atoi(at + 1);
    return decimal;
}

std::string scientific(const Decimal& decimal) {
    const std::string digits = std::to_string(decimal.digits);
    std::string text = digits.substr(0, 1);
    if (digits.size() > 1) text += "." + digits.substr(1);
    const int exponent = decimal.exponent;
    char power[16];
    std::snprintf(power, sizeof power, "e%c%02d", exponent < 0 ? '-' : '+', std::abs(exponent));
    return text + power;
}

// A whole number is written with all its digits, as to_chars does: the same length as the
// shortest digits followed by zeros.
std::string fixed(const Decimal& decimal, double value) {
    const std::string digits = std::to_string(decimal.digits);
    const int point = decimal.exponent + 1;  // digits before the point
    if (point <= 0) return "0." + std::string(size_t(-point), '0') + digits;
    if (size_t(point) >= digits.size()) {
        char text[320];
        std::snprintf(text, sizeof text, "%.0f", value);
        return text;
    }
    return digits.substr(0, size_t(point)) + "." + digits.substr(size_t(point));
}

bool readsBack(const Decimal& decimal, double value) {
    const std::string text = scientific(decimal);
    return std::strtod(text.c_str(), nullptr) == value;
}

// The same count of digits one unit in the last place up or down: at a power of two the
// double's neighbours are not equally far, so the nearest decimal may miss while the next
// one on the far side reads back.
bool neighbour(Decimal& decimal, double value, int step) {
    Decimal other = decimal;
    other.digits = uint64_t(int64_t(decimal.digits) + step);
    uint64_t low = 1;
    for (int i = 1; i < decimal.count; ++i) low *= 10;
    if (other.digits < low || other.digits >= low * 10) return false;
    if (!readsBack(other, value)) return false;
    decimal = other;
    return true;
}

// Fifteen digits always read back a decimal of fifteen or fewer (doubles carry almost sixteen),
// so a value that fifteen digits find is shortest once its trailing zeros are gone; the others
// need sixteen or seventeen.
Decimal shortest(double value) {
    // Below the normal range fewer digits are carried: every count is tried.
    if (value < DBL_MIN) {
        for (int count = 1; count < 17; ++count) {
            Decimal decimal = rounded(value, count);
            if (readsBack(decimal, value) || neighbour(decimal, value, 1) || neighbour(decimal, value, -1))
                return decimal;
        }
        return rounded(value, 17);
    }
    Decimal decimal = rounded(value, 15);
    if (readsBack(decimal, value)) return decimal;
    decimal = rounded(value, 16);
    if (readsBack(decimal, value) || neighbour(decimal, value, 1) || neighbour(decimal, value, -1)) return decimal;
    return rounded(value, 17);
}

}  // namespace

std::string shortestFloatText(double value) {
    if (std::isnan(value)) return std::signbit(value) ? "-nan" : "nan";
    if (std::isinf(value)) return value < 0 ? "-inf" : "inf";
    if (value == 0) return std::signbit(value) ? "-0" : "0";
    const std::string sign = value < 0 ? "-" : "";
    Decimal decimal = shortest(std::fabs(value));
    // Trailing zeros are no significant digits: 1e+22 is one digit, not two.
    while (decimal.count > 1 && decimal.digits % 10 == 0) {
        decimal.digits /= 10;
        --decimal.count;
    }
    const std::string asFixed = fixed(decimal, std::fabs(value));
    const std::string asScientific = scientific(decimal);
    return sign + (asFixed.size() <= asScientific.size() ? asFixed : asScientific);
}

}  // namespace zafdb
