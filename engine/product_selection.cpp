#include "engine/product_selection.h"

#include "settings/big5.h"
#include "settings/text.h"

namespace avgcost {

ProductSelection BuildProductSelection(const ResetOptions& options, const Big5Text& productId) {
  const std::string head = "SELECT PROD_ID,BEFORE_QTY,FIRST_COST FROM PRODUCT";
  if (!Trim(options.productId).empty()) {
    // The id as typed, blanks included; the dates do not narrow it.
    return {{head, " WHERE STOCK_QTY = 'Y' AND PROD_ID = :PROD_ID ", " ORDER BY PROD_ID "}, {{"PROD_ID", productId}}};
  }
  if (!options.specifiedDateOn) {
    return {{"SELECT PROD_ID,BEFORE_QTY,FIRST_COST FROM PRODUCT  WHERE STOCK_QTY = 'Y' ORDER BY PROD_ID "}, {}};
  }
  Params date{{"SPECIFIED_DATE", ToBig5(options.specifiedDate)}};
  if (options.condition == 1) {
    return {{head, " WHERE STOCK_QTY = 'Y' AND CHG_DATE >= :SPECIFIED_DATE ", " ORDER BY PROD_ID "}, date};
  }
  Lines lines{head, " WHERE STOCK_QTY = 'Y' AND ",
              " (PROD_ID IN (SELECT PROD_ID FROM INSTORAGE_SUB WHERE BILL_DATE >= :SPECIFIED_DATE) ",
              "  OR PROD_ID IN (SELECT PROD_ID FROM INSTORAGEBK_SUB WHERE BILL_DATE >= :SPECIFIED_DATE) "};
  if (options.mode == ResetMode::AddCost)
    lines.push_back("  OR PROD_ID IN (SELECT PROD_ID FROM ASMPROD_TARSUB WHERE BILL_DATE >= :SPECIFIED_DATE) ");
  lines.push_back(" ) ORDER BY PROD_ID ");
  return {lines, date};
}

bool ProductIdCanMatch(const Big5Text& productId) {
  // Stored ids are at most 20 bytes; blanks beyond them compare as padding.
  const std::size_t end = productId.Bytes().find_last_not_of(' ');
  return end == std::string::npos || end < kProductIdBytes;
}

void SelectProducts(Connection& connection, ResultSet& list, const ResetOptions& options, const Big5Text& productId) {
  if (!Trim(options.productId).empty() && !ProductIdCanMatch(productId)) {
    // Longer than any stored id: it selects nothing (the database would
    // refuse to compare it at all).
    list.Load(connection, "SELECT PROD_ID,BEFORE_QTY,FIRST_COST FROM PRODUCT WHERE 1 = 0");
    return;
  }
  ProductSelection selection = BuildProductSelection(options, productId);
  list.Load(connection, JoinLines(selection.lines), selection.params);
}

}  // namespace avgcost
