#pragma once
// A product's whole movement history gathered by one statement: the
// opening balance (or the stocktake count) and thirteen movement sources,
// summed per document and signed, in date, key and flag order.
#include <string>

#include "db/connection.h"
#include "db/result_set.h"
#include "db/value.h"
#include "engine/reset_options.h"

namespace avgcost {

// How the ledger reads the purchase lines' costs: as stored, or as the
// run's add-cost clean-up and standard cost pre-pass would leave them (a
// preview, which runs neither). The pre-pass fills only lines from
// `specifiedDate` on, when one is given.
struct LedgerView {
  bool afterPrePass = false;
  Big5Text specifiedDate;
};

// The statement's lines; the product id is the parameter :PROD_ID, the
// stocktake date :STOCKTAKE_DATE and the specified date :SPECIFIED_DATE.
// Only a cost basis of 0 or 1 builds one.
Lines BuildLedgerStatement(int costTax, ResetMode mode, bool fromStocktake, const LedgerView& view = {});

// Loads the ledger of `productId` (database bytes) into `ledger`.
// `stocktakeDate` is empty or "yyyy/mm/dd".
void LoadLedger(Connection& connection, ResultSet& ledger, const Big5Text& productId, const Big5Text& stocktakeDate,
                int costTax, ResetMode mode, const LedgerView& view = {});

}  // namespace avgcost
