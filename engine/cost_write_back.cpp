#include "engine/cost_write_back.h"

#include "db/db_error.h"
#include "db/number_text.h"
#include "db/round_cost.h"
#include "engine/flags.h"
#include "settings/big5.h"

namespace avgcost {
namespace {

struct HistoryTarget {
  const Big5Text& flag;
  const char* update;
  const char* where;
};

}  // namespace

void WriteBackRow(StatementRunner& runner, const Big5Text& productId, const LedgerRow& row, double runningAvg,
                  bool historyOn) {
  if (!historyOn || row.flag.IsNull()) return;
  const Flags& f = Flags::Get();
  static const char* kByBillDate = "  where prod_id = :prod_id  and bill_date = :bill_date ";
  static const char* kBySaleDate = "  where prod_id = :prod_id  and sal_date = :bill_date ";
  const HistoryTarget targets[6] = {
      {f.salesDetail, "update SAL_SUB_DET set d_cost = :a_cost ", kByBillDate},
      {f.salesReturnDetail, "update SALBK_SUB_DET set d_cost = :a_cost ", kByBillDate},
      {f.sale, "update sal_sub set avg_cost = :a_cost ", kByBillDate},
      {f.saleReturn, "update salbk_sub set avg_cost = :a_cost ", kByBillDate},
      {f.storeSale, "update pos_sub set avg_cost = :a_cost ", kBySaleDate},
      {f.storeSaleDetail, "update pos_sub_det set d_cost = :a_cost ", kBySaleDate},
  };
  for (const auto& target : targets) {
    if (row.flag.text != target.flag) continue;  // the whole text, byte for byte
    InContext("writing the history cost", [&] {
      runner.Execute(
          {target.update, target.where},
          {{"a_cost", RoundCost3(runningAvg)}, {"prod_id", productId}, {"bill_date", row.billDate.AsText()}});
    });
    return;
  }
}

double FinishProduct(StatementRunner& runner, RunObserver& observer, const Big5Text& productId, double runningAvg) {
  const double rounded = RoundCost3(runningAvg);
  InContext("updating the product master", [&] {
    runner.Execute({"UPDATE PRODUCT SET AVG_COST = :AVG_COST WHERE PROD_ID = :PROD_ID "},
                   {{"AVG_COST", rounded}, {"PROD_ID", productId}});
  });
  observer.InfoLine(FromBig5(productId) + "重置OK.." + GeneralNumberText(rounded));
  return rounded;
}

}  // namespace avgcost
