#include "engine/product_writes.h"

#include "db/db_error.h"
#include "db/schema_contract.h"
#include "db/value.h"

namespace avgcost {

void ProductWrites::Set(WriteTarget target, const Big5Text& key, double avg, std::size_t row, double oldAvg) {
  const auto [at, added] = index_.try_emplace({target, key.Bytes()}, writes_.size());
  if (added) {
    writes_.push_back({target, key, oldAvg, avg, row});
    return;
  }
  Write& w = writes_[at->second];
  w.oldAvg = oldAvg;
  w.avg = avg;
  w.row = row;
}

void ProductWrites::Clear() {
  writes_.clear();
  index_.clear();
}

namespace {

// The history statements: the record kind's update and the column its
// date is matched on. The last line leaves rows that hold the value alone.
struct HistoryStatement {
  WriteTarget target;
  const char* update;
  const char* where;
  const char* unchanged;
};

constexpr const char* kByBillDate = "  where prod_id = :prod_id  and bill_date = :bill_date ";
constexpr const char* kBySaleDate = "  where prod_id = :prod_id  and sal_date = :bill_date ";

constexpr HistoryStatement kHistory[] = {
    {WriteTarget::SalesDetailHistory, "update SAL_SUB_DET set d_cost = :a_cost ", kByBillDate,
     "  and d_cost is distinct from :a_cost "},
    {WriteTarget::SalesReturnDetailHistory, "update SALBK_SUB_DET set d_cost = :a_cost ", kByBillDate,
     "  and d_cost is distinct from :a_cost "},
    {WriteTarget::SaleHistory, "update sal_sub set avg_cost = :a_cost ", kByBillDate,
     "  and avg_cost is distinct from :a_cost "},
    {WriteTarget::SaleReturnHistory, "update salbk_sub set avg_cost = :a_cost ", kByBillDate,
     "  and avg_cost is distinct from :a_cost "},
    {WriteTarget::StoreSaleHistory, "update pos_sub set avg_cost = :a_cost ", kBySaleDate,
     "  and avg_cost is distinct from :a_cost "},
    {WriteTarget::StoreSaleDetailHistory, "update pos_sub_det set d_cost = :a_cost ", kBySaleDate,
     "  and d_cost is distinct from :a_cost "},
};

// The averages before and after on a purchase or assembly output line.
void UpdateLineAverages(StatementRunner& runner, const std::string& table, const Big5Text& productId,
                        const ProductWrites::Write& w) {
  runner.Execute(
      {"UPDATE " + table + " SET O_AVG=:O_AVG, N_AVG = :AVG_COST ", " WHERE PROD_ID = :PROD_ID ",
       " AND KEYINTIME = :KEYINTIME ", " AND (O_AVG IS DISTINCT FROM :O_AVG OR N_AVG IS DISTINCT FROM :AVG_COST) "},
      {{"O_AVG", w.oldAvg}, {"AVG_COST", w.avg}, {"PROD_ID", productId}, {"KEYINTIME", w.key}});
}

void ApplyOne(StatementRunner& runner, const Big5Text& productId, const ProductWrites::Write& w) {
  switch (w.target) {
    case WriteTarget::DayAverage:
      return;  // SyncDayAverages
    case WriteTarget::PurchaseLine:
      InContext("updating the purchase line", [&] { UpdateLineAverages(runner, "INSTORAGE_SUB", productId, w); });
      return;
    case WriteTarget::PurchaseReturnLine:
      InContext("updating the purchase line", [&] {
        runner.Execute({"UPDATE INSTORAGEBK_SUB SET N_AVG = :AVG_COST ", " WHERE PROD_ID = :PROD_ID ",
                        " AND KEYINTIME = :KEYINTIME ", " AND N_AVG IS DISTINCT FROM :AVG_COST "},
                       {{"AVG_COST", w.avg}, {"PROD_ID", productId}, {"KEYINTIME", w.key}});
      });
      return;
    case WriteTarget::AssemblyLine:
      InContext("updating the assembly line", [&] { UpdateLineAverages(runner, "ASMPROD_TARSUB", productId, w); });
      return;
    default:
      for (const HistoryStatement& h : kHistory) {
        if (h.target != w.target) continue;
        InContext("writing the history cost", [&] {
          runner.Execute({h.update, h.where, h.unchanged},
                         {{"a_cost", w.avg}, {"prod_id", productId}, {"bill_date", w.key}});
        });
        return;
      }
  }
}

// Brings the product's rows of the work table to one row per date with
// the day's last average, touching only the rows that differ.
void SyncDayAverages(StatementRunner& runner, const Big5Text& productId, const ProductWrites& writes,
                     std::size_t& failedRow, const std::function<bool()>& stopRequested) {
  std::map<std::string, std::vector<Value>> held;  // by date, what the table holds
  const Params product{{"PROD_ID", productId}};
  const std::string table = contract::kDayAvgTable;
  InContext("reading the daily averages", [&] {
    runner.GetConnection().Query(
        "SELECT CHG_DATE, AVG_COST FROM " + table + " WHERE PROD_ID = :PROD_ID ", product,
        [](const std::vector<std::string>&) {},
        [&](std::vector<Value>&& row) { held[row[0].AsText().Bytes()].push_back(std::move(row[1])); });
  });
  auto remove = [&](const Big5Text& date) {
    runner.Execute({"DELETE FROM " + table + " WHERE PROD_ID = :PROD_ID AND CHG_DATE = :CHG_DATE "},
                   {{"PROD_ID", productId}, {"CHG_DATE", date}});
  };
  InContext("writing the daily average", [&] {
    for (const ProductWrites::Write& w : writes.Writes()) {
      if (w.target != WriteTarget::DayAverage) continue;
      if (stopRequested()) throw WritesStopped{};
      failedRow = w.row;
      const auto it = held.find(w.key.Bytes());
      if (it != held.end()) {
        const std::vector<Value> rows = std::move(it->second);
        held.erase(it);
        if (rows.size() == 1 && !rows[0].IsNull() && rows[0].number == w.avg) continue;
        if (rows.size() == 1) {
          runner.Execute(
              {"UPDATE " + table + " SET AVG_COST = :AVG_COST WHERE PROD_ID = :PROD_ID AND CHG_DATE = :CHG_DATE "},
              {{"AVG_COST", w.avg}, {"PROD_ID", productId}, {"CHG_DATE", w.key}});
          continue;
        }
        remove(w.key);
      }
      runner.Execute({"INSERT INTO TEMP_DAYAVG(PROD_ID,CHG_DATE,AVG_COST) VALUES (:PROD_ID,:CHG_DATE,:AVG_COST)"},
                     {{"PROD_ID", productId}, {"CHG_DATE", w.key}, {"AVG_COST", w.avg}});
    }
    failedRow = kNoRow;
    for (const auto& [date, rows] : held) remove(Big5Text(date));
  });
}

}  // namespace

void ApplyProductWrites(StatementRunner& runner, const Big5Text& productId, const ProductWrites& writes,
                        std::size_t& failedRow, const std::function<bool()>& stopRequested) {
  SyncDayAverages(runner, productId, writes, failedRow, stopRequested);
  for (const ProductWrites::Write& w : writes.Writes()) {
    if (w.target == WriteTarget::DayAverage) continue;
    if (stopRequested()) throw WritesStopped{};
    failedRow = w.row;
    ApplyOne(runner, productId, w);
  }
}

}  // namespace avgcost
