#pragma once
// The third page of the window: the last run's cost change report, its
// summary, a way to save it as CSV, and for a single-product run the chart
// of that product's ledger.
#include <QWidget>
#include <filesystem>
#include <vector>

#include "engine/cost_report.h"
#include "settings/output_file.h"

class QLabel;
class QPushButton;
class QSplitter;
class QTableWidget;

namespace avgcost {

class ProductCostChart;

class CostChangeTab : public QWidget {
  Q_OBJECT

 public:
  enum Column { Product, OldAvg, NewAvg, Difference, OnHand, ValueChange, LedgerRows, Outcome, ColumnCount };

  explicit CostChangeTab(QWidget* parent = nullptr);

  // Shows a run's report; a trace (a single-product run) is drawn as well.
  void ShowRun(const CostReport& report, const std::vector<TracePoint>& trace, const QString& productId, bool preview);
  // The database's file on this machine, which a saved CSV never replaces.
  void SetDatabaseFile(const std::filesystem::path& file);
  // Writes the shown report as CSV, replacing the file whole; false, with
  // Error() set, when it could not be written or the file is refused (the
  // database, a link, anything but a text file).
  bool SaveCsv(const QString& path);
  const QString& Error() const { return error_; }

  QTableWidget* Table() const { return table_; }
  ProductCostChart* Chart() const { return chart_; }
  QLabel* SummaryLabel() const { return summary_; }

 private:
  void AskAndSave();

  CostReport report_;
  KeptFiles kept_;
  QString error_;
  QLabel* summary_ = nullptr;
  QPushButton* save_ = nullptr;
  QSplitter* splitter_ = nullptr;
  QTableWidget* table_ = nullptr;
  ProductCostChart* chart_ = nullptr;
};

}  // namespace avgcost
