#pragma once
// The cost change report of a run: per product the average before and
// after, the stock value that moved with it, and how the product ended.
#include <array>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "engine/run_observer.h"

namespace avgcost {

struct CostReportSummary {
  std::size_t reset = 0, failed = 0, emptyLedger = 0;
  std::size_t changedOverOnePercent = 0;
  double totalValueChange = 0;
};

// One product's line of the report, rounded as the run writes.
struct CostReportRow {
  ProductResult result;
  double difference = 0;   // new average minus old (a missing old one counts as 0)
  double valueChange = 0;  // on-hand quantity times the difference
};

// The report's columns, in their order, in one table: the CSV writes each
// under its stable English name; the window's table shows those with a
// label. A new column is one row here.
enum class ReportColumnKind {
  Text,
  Cost,      // three decimals at most
  Quantity,  // as the run computed it
  Money,     // a stock value: the CSV as a cost, the window with two decimals
  Count,     // a whole number
};
struct ReportColumn {
  const char* csvName;
  const char* label;  // the window's header (UTF-8); nullptr: in the CSV alone
  ReportColumnKind kind;
  // The cell of a number column: nothing where the product was not reset.
  std::optional<double> (*number)(const CostReportRow&);
  // The cell of a text column.
  std::string (*text)(const CostReportRow&);
};
extern const std::array<ReportColumn, 9> kCostReportColumns;

class CostReport final : public RunObserver {
 public:
  void InfoLine(const std::string&) override {}
  void ErrorLine(const std::string&, const std::string&) override {}
  void ProductFinished(const ProductResult& result) override;

  // Sorted by the size of the stock value change, largest first.
  std::vector<CostReportRow> Rows() const;
  CostReportSummary Summary() const;
  bool Empty() const { return rows_.empty(); }
  void Clear() { rows_.clear(); }

  // UTF-8 with a byte order mark, one header row, "." as decimal mark.
  void WriteCsv(std::ostream& out) const;

  static std::string OutcomeText(ProductOutcome outcome);
  // "reset 12, failed 1, changed by more than 1 %: 4, total stock value change: -15.5";
  // a preview's in the words of what a run would do.
  static std::string SummaryText(const CostReportSummary& summary, bool preview = false);

 private:
  std::vector<CostReportRow> rows_;
};

// A single product's ledger walk as CSV (date, key, flag, quantity, amount,
// on-hand quantity, average before, average after).
void WriteTraceCsv(std::ostream& out, const std::vector<TracePoint>& points);

}  // namespace avgcost
