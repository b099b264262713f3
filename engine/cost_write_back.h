#pragma once
// Carries a product's running average into the records that keep costs:
// the history of sales and store records (when asked), and the product
// master at the end.
#include <optional>
#include <string>

#include "db/statement_runner.h"
#include "engine/cost_steps.h"
#include "engine/product_writes.h"
#include "engine/run_observer.h"

namespace avgcost {

// With history on, the rounded average goes to the sales, sales-return or
// store records of the product and the row's date, chosen by the row's
// whole flag; the day's last such row decides.
void WriteBackRow(ProductWrites& writes, const LedgerRow& row, std::size_t rowNumber, double runningAvg,
                  bool historyOn);

// Stores the product's final average (unless `write` is false: a preview)
// and logs its "重置OK.." line; returns the average as written. `held` is
// the master's AVG_COST as the product's walk read it (null: none); a
// master that holds the average already is not written at all.
double FinishProduct(StatementRunner& runner, RunObserver& observer, const Big5Text& productId, double runningAvg,
                     const std::optional<double>& held, bool write = true);

}  // namespace avgcost
