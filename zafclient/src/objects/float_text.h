// The shortest text of a double that reads back as the same double.
#pragma once

#include <string>

namespace zafdb {

// As std::to_chars(double) writes it: fixed or scientific, whichever is shorter (fixed on a
// tie), "nan", "inf" and "-0" for those values. Written on snprintf and strtod because the
// to_chars of the C++ runtime carries some 190 KB of tables into a library linked statically.
std::string shortestFloatText(double value);

}  // namespace zafdb
