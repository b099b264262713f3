#include "db/number_text.h"

#include <charconv>
#include <cmath>

namespace avgcost {

// <charconv> rather than printf: the text must not follow the process
// locale (the window runs in the user's, where the decimal mark may be ",").
std::string GeneralNumberText(double value) {
  if (std::isnan(value)) return "NAN";
  if (std::isinf(value)) return value > 0 ? "INF" : "-INF";
  if (value == 0) return "0";  // also -0
  char buffer[64];
  const auto written = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::general, 15);
  std::string text(buffer, written.ptr);
  // The general form writes the exponent as e+05 / e-05; the log form is E5 / E-5.
  const auto e = text.find('e');
  if (e == std::string::npos) return text;
  const char* expBegin = text.data() + e + 1;
  if (*expBegin == '+') ++expBegin;
  int exponent = 0;
  std::from_chars(expBegin, text.data() + text.size(), exponent);
  char expText[16];
  const auto expEnd = std::to_chars(expText, expText + sizeof expText, exponent).ptr;
  return text.substr(0, e) + "E" + std::string(expText, expEnd);
}

}  // namespace avgcost
