#pragma once
// The running average of one product over its ledger: the stocktake lookup
// that opens it, and the daily average and the purchase and assembly line
// averages that each average-changing row decides.
#include <string>

#include "db/statement_runner.h"
#include "db/value.h"
#include "engine/product_writes.h"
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
  // What the rows decide to write goes into `writes`.
  ProductCostWalk(StatementRunner& runner, RunObserver& observer, Big5Text productId, ProductWrites& writes)
      : runner_(runner), observer_(observer), productId_(std::move(productId)), writes_(writes) {}

  // Quantity 0, average `firstCost`; from a stocktake date the average of
  // the product's first stocktake line of that date, when it has one.
  void StartProduct(const Value& firstCost, const Big5Text& stocktakeDate);
  // `rowNumber` is the row's place in the ledger, kept with its writes.
  void ApplyRow(const LedgerRow& row, std::size_t rowNumber, bool trace);
  void CloseRow(const LedgerRow& row);

  const RunningCost& State() const { return cost_; }

 private:
  StatementRunner& runner_;
  RunObserver& observer_;
  Big5Text productId_;
  ProductWrites& writes_;
  RunningCost cost_;
};

// The trace line of a purchase row, as the single-product run logs it.
std::string TraceLine(const Big5Text& billDate, const AverageStep& step, double newAvg);

}  // namespace avgcost
