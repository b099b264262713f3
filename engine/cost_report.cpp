/*
 * Collects a row for each finished product and turns the rows into a summary, a sorted list and
 * CSV. ProductFinished works out the difference and the value change once, as the result arrives;
 * Rows, Summary and WriteCsv only read them and leave rows_ in order of arrival. One column table
 * drives both the CSV header and its cells, which keeps them in step. WriteTraceCsv uses the same
 * text helpers but needs no report.
 */
#include "engine/cost_report.h"

#include <algorithm>
#include <cmath>
#include <string_view>
#include <utility>

#include "db/number_text.h"
#include "engine/round_cost.h"

namespace avgcost {
namespace {

std::string Number(double value) { return GeneralNumberText(value); }
// Rounds first, unlike Number, which writes the value as it is.
std::string Cost(double value) { return GeneralNumberText(RoundCost3(value)); }

// A text field as a spreadsheet reads it back: quoted when it holds a
// separator, a quote or a line break. Ids, keys and flags are typed by
// store staff: one that begins like a formula gets a leading quote, so a
// spreadsheet shows it rather than evaluating it. Numbers never come here.
std::string CsvField(const std::string& text) {
  const bool formula = !text.empty() && std::string_view("=+-@\t\r").find(text.front()) != std::string_view::npos;
  const std::string cell = formula ? "'" + text : text;
  // Tested after the leading quote is added, so a cell can get both treatments: =1,2 comes out as
  // "'=1,2".
  if (cell.find_first_of(",\"\r\n") == std::string::npos) return cell;
  std::string quoted = "\"";
  for (char c : cell) {
    // A quote inside a quoted cell is doubled, so that it does not end the cell.
    if (c == '"') quoted += '"';
    quoted += c;
  }
  return quoted + "\"";
}

bool ChangedOverOnePercent(const CostReportRow& row) {
  if (row.result.outcome != ProductOutcome::Reset) return false;
  const double old = row.result.oldAvg.value_or(0);
  // There is no percentage of zero, so with a missing or zero old average any difference counts.
  if (old == 0) return row.difference != 0;
  // Strictly more than one percent, in either direction: from 100 to 101 is not counted, from 100
  // to 98 is.
  return std::fabs(row.difference) > 0.01 * std::fabs(old);
}

}  // namespace

void CostReport::ProductFinished(const ProductResult& result) {
  CostReportRow row;
  row.result = result;
  if (result.outcome == ProductOutcome::Reset) {
    // The value change is built on the rounded difference, so the report's own figures multiply
    // out: 3 on hand going from 2 to 2.5 gives 0.5 and 1.5. Products that were not reset keep 0 in
    // both.
    row.difference = RoundCost3(result.newAvg - result.oldAvg.value_or(0));
    row.valueChange = RoundCost3(result.onHandQty * row.difference);
  }
  rows_.push_back(std::move(row));
}

std::vector<CostReportRow> CostReport::Rows() const {
  std::vector<CostReportRow> rows = rows_;
  // Sorts a copy by absolute value, so -20 comes before 15. Being stable, it keeps products with
  // equal changes in the order they finished.
  std::stable_sort(rows.begin(), rows.end(), [](const CostReportRow& a, const CostReportRow& b) {
    return std::fabs(a.valueChange) > std::fabs(b.valueChange);
  });
  return rows;
}

CostReportSummary CostReport::Summary() const {
  CostReportSummary s;
  for (const CostReportRow& row : rows_) {
    switch (row.result.outcome) {
      case ProductOutcome::Reset:
        ++s.reset;
        break;
      case ProductOutcome::Failed:
        ++s.failed;
        break;
      case ProductOutcome::EmptyLedger:
        ++s.emptyLedger;
        break;
    }
    if (ChangedOverOnePercent(row)) ++s.changedOverOnePercent;
    // Needs no check of the outcome, as rows that were not reset hold 0.
    s.totalValueChange += row.valueChange;
  }
  // Rounded once more, because adding many rounded doubles can leave a tiny remainder.
  s.totalValueChange = RoundCost3(s.totalValueChange);
  return s;
}

std::string CostReport::OutcomeText(ProductOutcome outcome) {
  switch (outcome) {
    case ProductOutcome::Reset:
      return "reset";
    case ProductOutcome::Failed:
      return "failed";
    case ProductOutcome::EmptyLedger:
      return "empty ledger";
  }
  // Reached only by a value outside the enum.
  return {};
}

std::string CostReport::SummaryText(const CostReportSummary& s, bool preview) {
  // Both texts use the same figures and differ in wording only. Products with an empty ledger are
  // counted in the summary but not named in either.
  if (preview)
    return "preview, nothing written: would reset " + std::to_string(s.reset) + ", failed " + std::to_string(s.failed) +
           ", would change by more than 1 %: " + std::to_string(s.changedOverOnePercent) +
           ", stock value change if written: " + Number(s.totalValueChange);
  return "reset " + std::to_string(s.reset) + ", failed " + std::to_string(s.failed) +
         ", changed by more than 1 %: " + std::to_string(s.changedOverOnePercent) +
         ", total stock value change: " + Number(s.totalValueChange);
}

namespace {

bool Reset(const CostReportRow& row) { return row.result.outcome == ProductOutcome::Reset; }
// Leaves the cell empty for a product that was not reset, where the stored 0 would read as a real
// result.
std::optional<double> IfReset(const CostReportRow& row, double value) {
  return Reset(row) ? std::optional(value) : std::nullopt;
}

// A number cell as the CSV writes it.
std::string CsvNumber(ReportColumnKind kind, std::optional<double> value) {
  if (!value) return {};
  switch (kind) {
    case ReportColumnKind::Cost:
    case ReportColumnKind::Money:
      return Cost(*value);
    case ReportColumnKind::Count:
      // The count travels as a double because number columns share one function type; the cast
      // brings back the whole number.
      return std::to_string(static_cast<std::size_t>(*value));
    default:
      return Number(*value);
  }
}

}  // namespace

// Each column sets one of its two functions: text for the Text kind, number for the others.
// WriteCsv chooses by kind alone, so a row with the wrong one set would call a null pointer. The
// old average and the ledger rows are not tied to a reset, so they can also appear for failed
// products.
const std::array<ReportColumn, 9> kCostReportColumns{{
    {"product", "商品", ReportColumnKind::Text, nullptr, [](const CostReportRow& r) { return r.result.productId; }},
    {"old average", "原平均成本", ReportColumnKind::Cost, [](const CostReportRow& r) { return r.result.oldAvg; },
     nullptr},
    {"new average", "新平均成本", ReportColumnKind::Cost,
     [](const CostReportRow& r) { return IfReset(r, r.result.newAvg); }, nullptr},
    {"difference", "差額", ReportColumnKind::Cost, [](const CostReportRow& r) { return IfReset(r, r.difference); },
     nullptr},
    {"on-hand quantity", "庫存量", ReportColumnKind::Quantity,
     [](const CostReportRow& r) { return IfReset(r, r.result.onHandQty); }, nullptr},
    {"stock value change", "庫存金額變動", ReportColumnKind::Money,
     [](const CostReportRow& r) { return IfReset(r, r.valueChange); }, nullptr},
    {"ledger rows", "帳列數", ReportColumnKind::Count,
     [](const CostReportRow& r) { return std::optional(static_cast<double>(r.result.ledgerRows)); }, nullptr},
    {"outcome", "結果", ReportColumnKind::Text, nullptr,
     [](const CostReportRow& r) { return CostReport::OutcomeText(r.result.outcome); }},
    {"message", nullptr, ReportColumnKind::Text, nullptr, [](const CostReportRow& r) { return r.result.message; }},
}};

void CostReport::WriteCsv(std::ostream& out) const {
  // The byte order mark works only as the very first bytes, so the stream should be empty so far.
  out << "\xEF\xBB\xBF";
  const char* separator = "";
  // exchange hands out the empty separator once and a comma from then on; it is emptied again for
  // each row.
  for (const ReportColumn& column : kCostReportColumns) out << std::exchange(separator, ",") << column.csvName;
  out << "\r\n";
  for (const CostReportRow& row : Rows()) {
    separator = "";
    for (const ReportColumn& column : kCostReportColumns)
      out << std::exchange(separator, ",")
          << (column.kind == ReportColumnKind::Text ? CsvField(column.text(row))
                                                    : CsvNumber(column.kind, column.number(row)));
    out << "\r\n";
  }
}

void WriteTraceCsv(std::ostream& out, const std::vector<TracePoint>& points) {
  // The header is written even when there are no points.
  out << "\xEF\xBB\xBF"
      << "date,key,flag,quantity,amount,on-hand quantity,average before,average after\r\n";
  for (const TracePoint& p : points)
    out << CsvField(p.billDate) << ',' << CsvField(p.keyInTime) << ',' << CsvField(p.flag) << ',' << Number(p.qty)
        << ',' << Number(p.amt) << ',' << Number(p.onHandAfter) << ',' << Cost(p.avgBefore) << ',' << Cost(p.avgAfter)
        << "\r\n";
}

}  // namespace avgcost
