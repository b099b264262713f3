#pragma once
// The products of a run worth a second look before the month is closed:
// a new average of 0 while stock is on hand, stock below zero, and an
// average that moved by more than a share the operator chooses. These are
// the data-entry mistakes a repost brings to light (a purchase keyed
// without its price, a sale keyed twice, a price with a digit too many).
#include <cstdint>

#include "engine/run_observer.h"

namespace avgcost {

enum AttentionReason : std::uint8_t {
  kAttentionNone = 0,
  kZeroCostOnHand = 1 << 0,  // the new average is 0 while stock is on hand
  kNegativeStock = 1 << 1,   // less than nothing on hand
  kLargeChange = 1 << 2,     // the average moved by more than the share
};

// The share of the old average beyond which a change needs attention, in
// percent, as the window offers it first.
inline constexpr int kDefaultAttentionPercent = 50;

// The reasons, or'ed, `result` needs attention for; only a product the run
// reset has new figures to judge. A product without an old average (or an
// old one of 0) has no share to measure its change by: its change is never
// "large", its new average of 0 still is.
unsigned AttentionReasons(const ProductResult& result, double changePercent);

}  // namespace avgcost
