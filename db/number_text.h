#pragma once
#include <string>

namespace avgcost {

// The general text form of a number used in every log line: at most 15
// significant digits, no trailing zeros, no digit grouping; very large or
// very small magnitudes switch to an exponent ("1E20", "1E-5").
std::string GeneralNumberText(double value);

}  // namespace avgcost
