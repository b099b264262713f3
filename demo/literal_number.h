#pragma once
// The demo's numbers were once SQL literals; written as parameters they
// must stay the numbers those literals made.

namespace avgcost::demo {

// The number the engine makes of `value` written as a literal with
// `decimals` places (0 to 2; "12.34", a "." whatever the locale): the
// digits as a whole number, divided by ten to the places. A DOUBLE
// PRECISION column holds the same bits either way.
double LiteralNumber(double value, int decimals);

}  // namespace avgcost::demo
