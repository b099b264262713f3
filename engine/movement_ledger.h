#pragma once
// A product's whole movement history gathered by one statement: the
// opening balance (or the stocktake count) and thirteen movement sources,
// summed per document and signed, in date, key and flag order.
#include <string>
#include <unordered_map>
#include <vector>

#include "db/connection.h"
#include "db/result_set.h"
#include "db/value.h"
#include "engine/purchase_line_costs.h"
#include "engine/reset_options.h"

namespace avgcost {

// How the ledger reads the purchase lines' costs: as stored, or as the
// run's add-cost clean-up and standard cost pre-pass would leave them (a
// preview, which runs neither: engine/purchase_line_costs.h decides). The
// pre-pass's effect reaches only the purchase rows of a PurchaseBlock.
struct LedgerView {
  bool afterPrePass = false;
  const StandardCostFills* fills = nullptr;  // with afterPrePass
};

// The purchase lines of a run of products, read in one pass: a preview on
// the standard cost basis reads them so, through its view, and one on a
// database that has no index on the purchase lines' product (the run makes
// one; a preview writes nothing), which would otherwise read the whole
// table for every product.
class PurchaseBlock {
 public:
  // The grouped purchase rows of the products from `first` to `last`, in
  // the database's order of ids.
  void Load(Connection& connection, const Big5Text& first, const Big5Text& last, const Big5Text& stocktakeDate,
            int costTax, ResetMode mode, const LedgerView& view);
  // The rows of `productId`.
  std::vector<std::vector<Value>> Rows(const Big5Text& productId) const;

 private:
  std::unordered_map<std::string, std::vector<std::vector<Value>>> rows_;
};

// True when no index of the purchase lines begins with their product.
bool PurchaseLinesNeedBlocks(Connection& connection);

// The statement's lines; the product id is the parameter :PROD_ID and the
// stocktake date :STOCKTAKE_DATE.
// Only a cost basis of 0 or 1 builds one.
// `withoutPurchases` leaves the purchase lines out (a PurchaseBlock has them).
Lines BuildLedgerStatement(int costTax, ResetMode mode, bool fromStocktake, const LedgerView& view = {},
                           bool withoutPurchases = false);

// Loads the ledger of `productId` (database bytes) into `ledger`.
// `stocktakeDate` is empty or "yyyy/mm/dd".
// With `purchases`, the product's purchase rows come from the block.
void LoadLedger(Connection& connection, ResultSet& ledger, const Big5Text& productId, const Big5Text& stocktakeDate,
                int costTax, ResetMode mode, const LedgerView& view = {}, PurchaseBlock* purchases = nullptr);

}  // namespace avgcost
