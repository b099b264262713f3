#pragma once
// What one product's walk writes, decided before anything is written: each
// cell once, with the value the row-by-row walk would leave in it last.
// One writer applies the set; a preview simply does not.
#include <cstddef>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "db/statement_runner.h"
#include "settings/big5.h"

namespace avgcost {

// The record a write goes to. The history kinds follow the flags that
// carry a cost into sales and store records.
enum class WriteTarget {
  DayAverage,          // TEMP_DAYAVG, by date
  PurchaseLine,        // INSTORAGE_SUB O_AVG and N_AVG, by document key
  PurchaseReturnLine,  // INSTORAGEBK_SUB N_AVG, by document key
  AssemblyLine,        // ASMPROD_TARSUB O_AVG and N_AVG, by document key
  SalesDetailHistory,
  SalesReturnDetailHistory,
  SaleHistory,
  SaleReturnHistory,
  StoreSaleHistory,
  StoreSaleDetailHistory,
  ProductMaster,  // PRODUCT AVG_COST, under no key
};

class ProductWrites {
 public:
  struct Write {
    WriteTarget target;
    Big5Text key;         // a date or a document key
    double oldAvg = 0;    // the lines' O_AVG
    double avg = 0;       // rounded, as written
    std::size_t row = 0;  // the ledger row that decided it
  };

  // A later value for the same target and key replaces the earlier one.
  void Set(WriteTarget target, const Big5Text& key, double avg, std::size_t row, double oldAvg = 0);

  const std::vector<Write>& Writes() const { return writes_; }
  bool Empty() const { return writes_.empty(); }
  void Clear();

 private:
  std::vector<Write> writes_;
  std::map<std::pair<WriteTarget, std::string>, std::size_t> index_;
};

inline constexpr std::size_t kNoRow = static_cast<std::size_t>(-1);

// The product master's AVG_COST, as the product's writes read it.
struct HeldMaster {
  bool read = false;
  std::optional<double> avg;  // null: none, or no such product
};

// Raised between two writes when a stop was asked for: the caller undoes
// what the product wrote so far.
struct WritesStopped {};

// Runs the product's writes. One query reads what the product's records
// hold; only the cells that change are sent, all of them together (see
// engine/change_block.h), and a row that already holds its value is left
// alone, so an unchanged database gets no write statement at all. The
// product's daily averages are brought up to date: one row per date of
// `writes`, none for other dates (an empty set removes them all). On
// failure `failedRow` names the ledger row whose write failed (kNoRow: no
// row of the ledger), and the error is raised. `stopRequested` is asked
// between statements. The same query reads the master's average into
// `master`; a ProductMaster write equal to it is not sent.
void ApplyProductWrites(StatementRunner& runner, const Big5Text& productId, const ProductWrites& writes,
                        std::size_t& failedRow, const std::function<bool()>& stopRequested, HeldMaster& master);

}  // namespace avgcost
