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

// The product's final average, rounded as stored, goes among the
// product's writes, last; the writer leaves it out when the master holds
// it already. Returns it.
double SetFinalAverage(ProductWrites& writes, double runningAvg);

// Logs the product's "重置OK.." line for its final average.
void FinishProduct(RunObserver& observer, const Big5Text& productId, double finalAvg);

}  // namespace avgcost
