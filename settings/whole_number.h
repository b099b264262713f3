#pragma once
#include <optional>
#include <string_view>

namespace avgcost {

// Text holding an optional '+' or '-' and then decimal digits only, within
// the range of int. Anything else (blanks, hex, fractions, overflow) is not
// a whole number. The suite's settings use this to read counts and flags.
std::optional<int> ParseWholeNumber(std::string_view text);

// The same, with `fallback` for text that is not a whole number.
int WholeNumberOr(std::string_view text, int fallback);

}  // namespace avgcost
