#include "engine/round_cost.h"

#include <charconv>
#include <cmath>
#include <cstdint>
#include <string_view>

namespace avgcost {

// Text conversions go through <charconv>: the window runs in the user's
// locale, and a decimal comma must not change a cost.
double RoundCost3(double value) {
  if (!std::isfinite(value)) return 0;
  if (value == 0) return 0;
  char text[64];
  const auto written = std::to_chars(text, text + sizeof text, std::fabs(value), std::chars_format::scientific, 17);
  const std::string_view form(text, static_cast<std::size_t>(written.ptr - text));  // d.ddddddddddddddddde±XX
  char digits[18];
  digits[0] = form[0];
  form.copy(digits + 1, 17, 2);
  const auto e = form.find('e');
  int exponent = 0;
  const char* expBegin = form.data() + e + 1;
  if (*expBegin == '+') ++expBegin;
  std::from_chars(expBegin, form.data() + form.size(), exponent);
  const int keep = exponent + 1 + 3;  // digits up to the third decimal
  if (keep < 0) return 0;
  if (keep >= static_cast<int>(sizeof digits)) return value;
  std::uint64_t kept = 0;
  for (int i = 0; i < keep; ++i) kept = kept * 10 + static_cast<std::uint64_t>(digits[i] - '0');
  if (digits[keep] >= '5') ++kept;
  // kept × 10^-3, correctly rounded like the text "<kept>e-3" read back.
  char rounded[40];
  auto end = std::to_chars(rounded, rounded + sizeof rounded, kept).ptr;
  *end++ = 'e';
  *end++ = '-';
  *end++ = '3';
  double result = 0;
  std::from_chars(rounded, end, result);
  return value < 0 ? -result : result;
}

}  // namespace avgcost
