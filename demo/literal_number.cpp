#include "demo/literal_number.h"

#include <charconv>
#include <cstdint>

namespace avgcost::demo {

double LiteralNumber(double value, int decimals) {
  static constexpr double kPowersOfTen[] = {1e0, 1e1, 1e2};
  // Rounded as the literal's text was, not as value * 100 would round.
  char text[400];
  const auto end = std::to_chars(text, text + sizeof text, value, std::chars_format::fixed, decimals).ptr;
  std::int64_t whole = 0;
  for (const char* c = text; c != end; ++c)
    if (*c >= '0' && *c <= '9') whole = whole * 10 + (*c - '0');
  if (text[0] == '-') whole = -whole;  // "-0" is 0, as in the engine
  return static_cast<double>(whole) / kPowersOfTen[decimals];
}

}  // namespace avgcost::demo
