// The embedded library writes doubles without the C++ runtime's to_chars (whose tables would
// travel in the Windows DLL); its text must be to_chars's, character for character.
#include "objects/float_text.h"

#include <gtest/gtest.h>

#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <random>
#include <string>

namespace {

std::string toChars(double value) {
    char text[400];
    return std::string(text, std::to_chars(text, text + sizeof text, value).ptr);
}

std::string mismatch(double value) {
    const std::string expected = toChars(value), written = zafdb::shortestFloatText(value);
    return expected == written ? "" : expected + " written as " + written;
}

TEST(FloatText, WritesWhatToCharsWritesForValuesPeopleType) {
    const double values[] = {0.1,
                             0.2,
                             0.3,
                             1.5,
                             -2.25,
                             100.0,
                             1e15,
                             1e16,
                             1e17,
                             1e21,
                             1e22,
                             1e23,
                             123456.0,
                             1234567.0,
                             1e-4,
                             1e-5,
                             3.141592653589793,
                             2.0 / 3.0,
                             123456789012345680000.0,
                             9007199254740993.0,
                             -0.0,
                             0.0,
                             1.7976931348623157e308,
                             2.2250738585072014e-308,
                             5e-324,
                             4.9e-324,
                             HUGE_VAL,
                             -HUGE_VAL};
    for (double value : values) EXPECT_EQ(mismatch(value), "") << value;
    EXPECT_EQ(zafdb::shortestFloatText(std::nan("")), toChars(std::nan("")));
}

// Where a double's neighbours are not equally far the nearest decimal may not read back while
// the next one does; below the normal range fewer digits are carried.
TEST(FloatText, WritesWhatToCharsWritesAtPowersOfTwoAndBelowTheNormalRange) {
    for (int exponent = -1074; exponent < 1024; ++exponent) {
        const double power = std::ldexp(1.0, exponent);
        for (double value : {power, std::nextafter(power, 0.0), std::nextafter(power, HUGE_VAL)})
            ASSERT_EQ(mismatch(value), "") << exponent;
    }
}

TEST(FloatText, WritesWhatToCharsWritesForRandomBitPatternsAndWholeNumbers) {
    std::mt19937_64 random(20261219);
    for (int i = 0; i < 200000; ++i) {
        const uint64_t bits = random();
        double value;
        std::memcpy(&value, &bits, sizeof value);
        if (std::isnan(value)) continue;
        ASSERT_EQ(mismatch(value), "") << i;
    }
    for (int i = -2000; i < 20000; ++i)
        for (double value : {double(i), i / 10.0, i / 3.0, i * 1e15, i * 1e-300})
            ASSERT_EQ(mismatch(value), "") << value;
}

}  // namespace
