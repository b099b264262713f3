#include "app/need_attention.h"

#include <cmath>

#include "engine/round_cost.h"

namespace avgcost {

unsigned AttentionReasons(const ProductResult& result, double changePercent) {
  if (result.outcome != ProductOutcome::Reset) return kAttentionNone;
  unsigned reasons = kAttentionNone;
  // As the run writes them: a cost below half a thousandth is written as 0.
  const double newAvg = RoundCost3(result.newAvg);
  // A quantity summed in floating point may miss 0 by a rounding error.
  constexpr double kNoQuantity = 1e-9;
  if (newAvg == 0 && result.onHandQty > kNoQuantity) reasons |= kZeroCostOnHand;
  if (result.onHandQty < -kNoQuantity) reasons |= kNegativeStock;
  const double oldAvg = RoundCost3(result.oldAvg.value_or(0));
  if (oldAvg != 0 && std::fabs(newAvg - oldAvg) > std::fabs(oldAvg) * changePercent / 100.0) reasons |= kLargeChange;
  return reasons;
}

}  // namespace avgcost
