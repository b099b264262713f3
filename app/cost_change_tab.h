#pragma once
// The third page of the window: the last run's cost change report (or, at
// start, the last one kept on disk), its summary, a way to save it as CSV,
// to show only the failed products, to copy rows and to open the logs
// folder, and for a single-product run the chart of that product's ledger.
#include <QUrl>
#include <QWidget>
#include <filesystem>
#include <functional>
#include <vector>

#include "engine/cost_report.h"
#include "engine/kept_report.h"
#include "settings/output_file.h"

class QAction;
class QCheckBox;
class QLabel;
class QPushButton;
class QSplitter;
class QTableWidget;

namespace avgcost {

class ProductCostChart;

class CostChangeTab : public QWidget {
  Q_OBJECT

 public:
  // The labelled columns of kCostReportColumns, in their order.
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

  // The folder of the day's log files and the kept reports.
  void SetLogsFolder(const std::filesystem::path& folder) { logsFolder_ = folder; }
  // Shows the latest report kept in the logs folder for `database` (the
  // connection string) of a run that reached a product, with a line that
  // says which run it was; false, the page left as it is, when there is
  // none.
  bool ShowLastKeptReport(const std::string& database);
  // Says where the shown run's report was kept, or why it was not.
  void ShowKeptAs(const std::filesystem::path& csv, const std::string& error);

  // Only the failed products, or every product again.
  void SetFailedOnly(bool on);
  // The selected rows as tab-separated text with a header line; and that
  // text put on the clipboard.
  QString SelectedRowsText() const;
  void CopySelectedRows();
  // Opens the logs folder (made when missing) in the desktop's file manager.
  bool OpenLogsFolder();
  // How a folder is opened; tests replace the desktop's.
  void SetFolderOpener(std::function<bool(const QUrl&)> opener) { openFolder_ = std::move(opener); }

  QTableWidget* Table() const { return table_; }
  QCheckBox* FailedOnlyBox() const { return failedOnly_; }
  QLabel* RunLabel() const { return runLine_; }
  ProductCostChart* Chart() const { return chart_; }
  QLabel* SummaryLabel() const { return summary_; }

 private:
  void AskAndSave();
  void ShowKeptRun(const std::filesystem::path& csv, const LoadedReport& loaded);
  void ApplyFailedFilter();

  CostReport report_;
  std::filesystem::path logsFolder_;
  std::function<bool(const QUrl&)> openFolder_;
  KeptFiles kept_;
  QString error_;
  QLabel* summary_ = nullptr;
  QLabel* runLine_ = nullptr;
  QPushButton* save_ = nullptr;
  QCheckBox* failedOnly_ = nullptr;
  QPushButton* openLogs_ = nullptr;
  QAction* copy_ = nullptr;
  QSplitter* splitter_ = nullptr;
  QTableWidget* table_ = nullptr;
  ProductCostChart* chart_ = nullptr;
};

}  // namespace avgcost
