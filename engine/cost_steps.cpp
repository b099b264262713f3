/*
 * Walks one product's ledger with a running average and queues the averages it decides in
 * ProductWrites, without writing to the database itself. StartProduct sets the opening average and
 * must come first; the rows then follow in ledger order, because each step builds on the one
 * before.
 */
#include "engine/cost_steps.h"

#include "db/number_text.h"
#include "engine/round_cost.h"
#include "settings/big5.h"

namespace avgcost {

void ProductCostWalk::StartProduct(const Value& firstCost, const Big5Text& stocktakeDate) {
  // Stands unless a stocktake line below replaces it.
  cost_.Start(firstCost.AsNumber("FIRST_cost"));
  if (stocktakeDate.empty()) return;
  runner_.Query({"select * from CHGQTY_SUB ", " where PROD_ID = :PROD_ID ", " and BILL_DATE = :BILL_DATE "},
                {{"PROD_ID", productId_}, {"BILL_DATE", stocktakeDate}});
  // The counted quantity arrives through the ledger's count rows, so only
  // the average is taken from the line here.
  if (!runner_.FieldText(0).empty()) cost_.Start(runner_.FieldValue("AVG_COST"));
}

void ProductCostWalk::ApplyRow(const LedgerRow& row, std::size_t rowNumber, bool trace) {
  RowClass kind = ClassifyFlag(row.flag.text, row.flag.IsNull());
  // Leaves before quantity and amount are converted, so other rows queue nothing.
  if (!ChangesAverage(kind)) return;

  const Big5Text billDate = row.billDate.AsText();
  AverageStep step = cost_.Apply(row.qty.AsNumber("QTY"), row.amt.AsNumber("AMT"));
  if (trace && kind != RowClass::AssemblyOutput) observer_.InfoLine(TraceLine(billDate, step, cost_.Avg()));

  // The rounded copies are only for the writes; cost_ is not set back to them.
  const double previous = RoundCost3(step.previousAvg);
  const double current = RoundCost3(cost_.Avg());
  writes_.Set(WriteTarget::DayAverage, billDate, current, rowNumber);
  const Big5Text key = row.keyInTime.AsText();
  if (kind == RowClass::AssemblyOutput) {
    writes_.Set(WriteTarget::AssemblyLine, key, current, rowNumber, previous);
    return;
  }
  // A return's own line and the purchase line of the same key both take it.
  writes_.Set(WriteTarget::PurchaseLine, key, current, rowNumber, previous);
  // Queued without the previous average, unlike the purchase line.
  if (kind == RowClass::PurchaseReturn) writes_.Set(WriteTarget::PurchaseReturnLine, key, current, rowNumber);
}

void ProductCostWalk::CloseRow(const LedgerRow& row) { cost_.Close(row.qty.AsNumber("QTY")); }

std::string TraceLine(const Big5Text& billDate, const AverageStep& step, double newAvg) {
  // Cuts the text without rounding: "12345678.125" becomes "12345678.1".
  auto cut10 = [](const std::string& s) { return s.size() > 10 ? s.substr(0, 10) : s; };
  return "進" + FromBig5(billDate) + "__" + "tm__" + GeneralNumberText(step.newAmount) + "__ts__" +
         GeneralNumberText(step.newQty) + "__O$" + cut10(GeneralNumberText(RoundCost3(step.previousAvg))) + "__N$" +
         cut10(GeneralNumberText(RoundCost3(newAvg)));
}

}  // namespace avgcost
