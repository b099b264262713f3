#pragma once
// Carries a product's running average into the records that keep costs:
// the history of sales and store records (when asked), and the product
// master at the end.
#include <string>

#include "db/statement_runner.h"
#include "engine/cost_steps.h"
#include "engine/run_observer.h"

namespace avgcost {

// With history on, writes the rounded average into the sales, sales-return
// or store records of the product and the row's date, chosen by the row's
// whole flag. At most one statement.
void WriteBackRow(StatementRunner& runner, const Big5Text& productId, const LedgerRow& row, double runningAvg,
                  bool historyOn);

// Stores the product's final average and logs its "重置OK.." line; returns
// the average as written.
double FinishProduct(StatementRunner& runner, RunObserver& observer, const Big5Text& productId, double runningAvg);

}  // namespace avgcost
