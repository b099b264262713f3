#pragma once
// The statements around the running average of one product: the stocktake
// lookup that opens it, and the daily average and the purchase and
// assembly lines that each average-changing row writes.
#include <string>

#include "db/statement_runner.h"
#include "db/value.h"
#include "engine/run_observer.h"
#include "engine/running_cost.h"

namespace avgcost {

// One row of a loaded ledger, by reference into the result set.
struct LedgerRow {
  const Value& flag;
  const Value& billDate;
  const Value& keyInTime;
  const Value& qty;
  const Value& amt;
};

class ProductCostWalk {
 public:
  // Without `writeDayAvg` the daily averages are left out (a preview on a
  // database that has no work table yet).
  ProductCostWalk(StatementRunner& runner, RunObserver& observer, Big5Text productId, bool writeDayAvg = true)
      : runner_(runner), observer_(observer), productId_(std::move(productId)), writeDayAvg_(writeDayAvg) {}

  // Quantity 0, average `firstCost`; from a stocktake date the average of
  // the product's first stocktake line of that date, when it has one.
  void StartProduct(const Value& firstCost, const Big5Text& stocktakeDate);
  void ApplyRow(const LedgerRow& row, bool trace);
  void CloseRow(const LedgerRow& row);

  const RunningCost& State() const { return cost_; }

 private:
  StatementRunner& runner_;
  RunObserver& observer_;
  Big5Text productId_;
  bool writeDayAvg_;
  RunningCost cost_;
};

// The trace line of a purchase row, as the single-product run logs it.
std::string TraceLine(const Big5Text& billDate, const AverageStep& step, double newAvg);

}  // namespace avgcost
