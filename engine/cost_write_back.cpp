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
  const Flags& f = Flags::Get();
  const std::pair<const Big5Text&, WriteTarget> targets[6] = {
      {f.salesDetail, WriteTarget::SalesDetailHistory},
      {f.salesReturnDetail, WriteTarget::SalesReturnDetailHistory},
      {f.sale, WriteTarget::SaleHistory},
      {f.saleReturn, WriteTarget::SaleReturnHistory},
      {f.storeSale, WriteTarget::StoreSaleHistory},
      {f.storeSaleDetail, WriteTarget::StoreSaleDetailHistory},
  };
  for (const auto& [flag, target] : targets) {
    if (row.flag.text != flag) continue;  // the whole text, byte for byte
    writes.Set(target, row.billDate.AsText(), RoundCost3(runningAvg), rowNumber);
    return;
  }
}

double FinishProduct(StatementRunner& runner, RunObserver& observer, const Big5Text& productId, double runningAvg,
                     bool write) {
  const double rounded = RoundCost3(runningAvg);
  if (write)
    InContext("updating the product master", [&] {
      runner.Execute({"UPDATE PRODUCT SET AVG_COST = :AVG_COST WHERE PROD_ID = :PROD_ID ",
                      " AND AVG_COST IS DISTINCT FROM :AVG_COST "},
                     {{"AVG_COST", rounded}, {"PROD_ID", productId}});
    });
  observer.InfoLine(FromBig5(productId) + "重置OK.." + GeneralNumberText(rounded));
  return rounded;
}

}  // namespace avgcost
