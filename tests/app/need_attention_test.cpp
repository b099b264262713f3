// Which products of a run the need-attention view lists, and why.
#include "app/need_attention.h"

#include <gtest/gtest.h>

namespace avgcost {
namespace {

// Checks the reasons for which a product's result needs attention, one table row per situation.
// Each row supplies the averages, stock, outcome and allowed percentage, and the loop builds a
// result from them and compares the returned flags with the expected ones.
struct Case {
  const char* what;
  // No value means the product had no old average, which differs from an old average of 0.
  std::optional<double> oldAvg;
  double newAvg, onHand;
  ProductOutcome outcome;
  double percent;
  // Reasons are bits joined with |, so a row can expect several at once.
  unsigned expected;
};

TEST(NeedAttention, TheRulesAsATable) {
  // The change is measured against the size of the old average: 10 to 15.01 is 50.1% and is
  // flagged at 50, 15.0 is exactly 50% and isn't, and -10 to -4 is 60%.
  const Case cases[] = {
      {"an ordinary change", 10.0, 11.0, 5, ProductOutcome::Reset, 50, kAttentionNone},
      {"zero cost with stock", 10.0, 0.0, 5, ProductOutcome::Reset, 50, kZeroCostOnHand | kLargeChange},
      {"zero cost, nothing on hand", 0.0, 0.0, 0, ProductOutcome::Reset, 50, kAttentionNone},
      {"a cost that rounds to zero", std::nullopt, 0.0004, 3, ProductOutcome::Reset, 50, kZeroCostOnHand},
      {"negative stock", 10.0, 10.0, -2, ProductOutcome::Reset, 50, kNegativeStock},
      {"a rounding error is no stock", 10.0, 0.0, 1e-12, ProductOutcome::Reset, 200, kAttentionNone},
      {"a rounding error below zero", 10.0, 10.0, -1e-12, ProductOutcome::Reset, 50, kAttentionNone},
      {"up beyond the share", 10.0, 15.01, 5, ProductOutcome::Reset, 50, kLargeChange},
      {"up to the share exactly", 10.0, 15.0, 5, ProductOutcome::Reset, 50, kAttentionNone},
      {"down beyond the share", 10.0, 4.0, 5, ProductOutcome::Reset, 50, kLargeChange},
      {"a smaller share set", 10.0, 11.5, 5, ProductOutcome::Reset, 10, kLargeChange},
      {"a negative old average", -10.0, -4.0, 5, ProductOutcome::Reset, 50, kLargeChange},
      {"no old average: no share", std::nullopt, 99.0, 5, ProductOutcome::Reset, 1, kAttentionNone},
      {"an old average of 0: no share", 0.0, 99.0, 5, ProductOutcome::Reset, 1, kAttentionNone},
      {"zero cost and negative stock", 10.0, 0.0, -1, ProductOutcome::Reset, 50, kNegativeStock | kLargeChange},
      {"failed: nothing new to judge", 10.0, 0.0, -5, ProductOutcome::Failed, 50, kAttentionNone},
      {"no movement", 10.0, 10.0, 0, ProductOutcome::EmptyLedger, 50, kAttentionNone},
  };
  for (const Case& c : cases) {
    ProductResult r;
    r.oldAvg = c.oldAvg;
    r.newAvg = c.newAvg;
    r.onHandQty = c.onHand;
    r.outcome = c.outcome;
    // Equality of the whole mask also catches a reason too many.
    EXPECT_EQ(AttentionReasons(r, c.percent), c.expected) << c.what;
  }
}

}  // namespace
}  // namespace avgcost
