/*
 * Reads a sign and digits strictly, refusing rather than clamping what does not fit an int.
 */
#include "settings/whole_number.h"

#include <limits>

namespace avgcost {

std::optional<int> ParseWholeNumber(std::string_view text) {
  bool negative = false;
  if (!text.empty() && (text.front() == '+' || text.front() == '-')) {
    negative = text.front() == '-';
    text.remove_prefix(1);
  }
  // A sign alone is no number.
  if (text.empty()) return std::nullopt;
  for (char c : text)
    if (c < '0' || c > '9') return std::nullopt;

  constexpr long long kMin = std::numeric_limits<int>::min();
  constexpr long long kMax = std::numeric_limits<int>::max();
  long long value = 0;
  for (char c : text) {
    value = value * 10 + (c - '0');
    // One past kMax is let through because -2147483648 has the magnitude 2147483648; the range
    // test after the sign is applied refuses it when positive.
    if (value > kMax + 1) return std::nullopt;  // stops before long long could overflow
  }
  if (negative) value = -value;
  if (value < kMin || value > kMax) return std::nullopt;
  return static_cast<int>(value);
}

int WholeNumberOr(std::string_view text, int fallback) {
  return ParseWholeNumber(text).value_or(fallback);
}

}  // namespace avgcost
