// Cost rounding: three decimals, halves away from zero.
#include "engine/round_cost.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace avgcost {
namespace {

// The double nearest 1.0005 lies just below it, 1.00049999999999999 at eighteen digits, so it goes
// down to 1; 0.0625 is exact in binary, a true half, and goes to 0.063.
TEST(RoundCost3, RoundsHalvesAwayFromZeroOnEighteenDigits) {
  struct Case {
    double in, out;
  } cases[] = {
      {2.0004, 2},       {-1.23456, -1.235}, {12.3456, 12.346},   {0, 0},     {0.0625, 0.063},
      {-0.0625, -0.063}, {0.0005, 0.001},    {0.00049, 0},        {1.5, 1.5}, {123456789.12345, 123456789.123},
      {-0.0004, 0},      {2.675, 2.675},     {100.0 / 3, 33.333}, {1e-20, 0}, {999.9995, 1000},
      {1.0005, 1},
  };
  // Equal within four ULPs, and -0 equals 0, so -0.0004 may give either zero.
  for (const auto& c : cases) EXPECT_DOUBLE_EQ(RoundCost3(c.in), c.out) << c.in;
  // Infinity and NaN must become 0, not pass through as 1e300 does.
  EXPECT_EQ(RoundCost3(std::numeric_limits<double>::infinity()), 0);
  EXPECT_EQ(RoundCost3(std::nan("")), 0);
  EXPECT_EQ(RoundCost3(1e300), 1e300);  // nothing left to round
}

}  // namespace
}  // namespace avgcost
