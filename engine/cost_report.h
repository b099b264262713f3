#pragma once
// The cost change report of a run: per product the average before and
// after, the stock value that moved with it, and how the product ended.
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
  // "reset 12, failed 1, changed by more than 1 %: 4, total stock value change: -15.5"
  static std::string SummaryText(const CostReportSummary& summary);

 private:
  std::vector<CostReportRow> rows_;
};

// A single product's ledger walk as CSV (date, key, flag, quantity, amount,
// on-hand quantity, average before, average after).
void WriteTraceCsv(std::ostream& out, const std::vector<TracePoint>& points);

}  // namespace avgcost
