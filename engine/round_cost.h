#pragma once

namespace avgcost {

// Rounds a cost to three decimals, halves away from zero, deciding on the
// value written with 18 significant digits (so 0.0625 gives 0.063, not the
// 0.062 of round-half-even). A value that is not finite gives 0.
double RoundCost3(double value);

}  // namespace avgcost
