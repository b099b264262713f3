#pragma once
// Before any average is computed: fills the missing standard cost of
// ordinary purchase lines, makes sure of the two purchase-line indexes and
// of the work table of daily averages (which each product then brings up
// to date: see engine/product_writes.h).
#include <atomic>
#include <string>

#include "db/result_set.h"
#include "db/statement_runner.h"
#include "engine/reset_options.h"

namespace avgcost {

// Fills the missing standard costs of the ordinary purchase lines that the
// options select (`productId`, database bytes, narrows them when the
// options name a product): one update per document key, with the cost
// engine/purchase_line_costs.h decides for it. Committed in chunks, or left to the caller's
// unit of work; in chunks, a `stop` set ends it after the chunk.
void FillStandardCosts(StatementRunner& runner, ResultSet& scratch, const ResetOptions& options,
                       const Big5Text& productId, bool commitInChunks, const std::atomic<bool>* stop = nullptr);

// `productId` is the operator's product id as database bytes. A `stop`
// set ends it after the chunk of lines in hand.
void RunStandardCostPass(StatementRunner& runner, ResultSet& scratch, const ResetOptions& options,
                         const Big5Text& productId, const std::atomic<bool>& stop);

}  // namespace avgcost
