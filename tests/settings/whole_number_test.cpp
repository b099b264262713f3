/*
 * Runs a table of texts through ParseWholeNumber and WholeNumberOr, and checks that the second
 * gives its fallback just where the first gives no value.
 */
#include "settings/whole_number.h"

#include <gtest/gtest.h>

#include <climits>
#include <optional>
#include <string>

namespace avgcost {
namespace {

TEST(WholeNumber, SignAndDigitsOnlyWithinIntRange) {
  // {} means no value: 2147483648, one above INT_MAX, is refused and not clamped. The last text is
  // built with a length to keep its NUL.
  const struct {
    std::string text;
    std::optional<int> expected;
  } cases[] = {
      {"1", 1},         {"0", 0},          {"-3", -3},          {"+4", 4},
      {"007", 7},       {"2147483647", INT_MAX},                {"-2147483648", INT_MIN},
      {"2147483648", {}}, {"-2147483649", {}}, {"99999999999999999999999", {}},
      {"", {}},         {"-", {}},         {"+", {}},           {"abc", {}},
      {" 1", {}},       {"1 ", {}},        {"1.0", {}},         {"0x1", {}},
      {"$1A", {}},      {"1e3", {}},       {"--1", {}},         {std::string("1\0", 2), {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE("\"" + c.text + "\"");
    EXPECT_EQ(ParseWholeNumber(c.text), c.expected);
    // With 0 as the fallback, "abc" and "0" look alike here; only the check above tells them
    // apart.
    EXPECT_EQ(WholeNumberOr(c.text, 0), c.expected.value_or(0));
  }
}

}  // namespace
}  // namespace avgcost
