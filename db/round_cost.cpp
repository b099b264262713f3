/*
 * Rounds a cost to three decimals, half away from zero, working on its printed decimal digits;
 * infinities and NaN become 0.
 */
#include "db/round_cost.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace avgcost {

double RoundCost3(double value) {
  if (!std::isfinite(value)) return 0;
  if (value == 0) return 0;
  char text[64];
  std::snprintf(text, sizeof text, "%.17e", std::fabs(value));  // d.ddddddddddddddddde±XX
  std::string digits;
  digits += text[0];
  digits.append(text + 2, 17);
  int exponent = std::atoi(std::strchr(text, 'e') + 1);
  // For 0.0625 the exponent is -2, so keep is 2: "62" is kept, the next digit 5 raises it to 63,
  // and "63e-3" reads as 0.063.
  int keep = exponent + 1 + 3;  // digits up to the third decimal
  if (keep < 0) return 0;
  if (keep >= static_cast<int>(digits.size())) return value;
  unsigned long long kept = keep == 0 ? 0 : std::stoull(digits.substr(0, keep));
  if (digits[keep] >= '5') ++kept;
  std::string rounded = std::to_string(kept) + "e-3";
  double result = std::strtod(rounded.c_str(), nullptr);
  return value < 0 ? -result : result;
}

}  // namespace avgcost
