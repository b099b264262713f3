#include "engine/cost_write_back.h"

#include "db/db_error.h"
#include "db/number_text.h"
#include "engine/flags.h"
#include "engine/round_cost.h"
#include "settings/big5.h"

namespace avgcost {

void WriteBackRow(ProductWrites& writes, const LedgerRow& row, std::size_t rowNumber, double runningAvg,
                  bool historyOn) {
  if (!historyOn || row.flag.IsNull()) return;
  for (const StoredKind& k : StoredKinds()) {
    if (k.kind.match != MovementKind::Match::Whole || row.flag.text != k.flag) continue;  // byte for byte
    writes.Set(k.kind.target, row.billDate.AsText(), RoundCost3(runningAvg), rowNumber);
    return;
  }
}

double FinishProduct(StatementRunner& runner, RunObserver& observer, const Big5Text& productId, double runningAvg,
                     const std::optional<double>& held, bool write) {
  const double rounded = RoundCost3(runningAvg);
  // A product whose master already holds the average is not written at
  // all, not even by a statement that changes nothing.
  if (write && held != rounded)
    InWriteStep("updating the product master", [&] {
      runner.Execute({"UPDATE PRODUCT SET AVG_COST = :AVG_COST WHERE PROD_ID = :PROD_ID ",
                      " AND AVG_COST IS DISTINCT FROM :AVG_COST "},
                     {{"AVG_COST", rounded}, {"PROD_ID", productId}});
    });
  observer.InfoLine(FromBig5(productId) + "重置OK.." + GeneralNumberText(rounded));
  return rounded;
}

}  // namespace avgcost
