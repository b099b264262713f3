#pragma once
// The third page of the window: the last run's cost change report (or, at
// start, the last one kept on disk), its summary, a way to save it as CSV,
// to show only the failed products or only those that need attention, to
// copy rows and to open the logs folder, and for a single-product run the
// chart of that product's ledger.
#include <QUrl>
#include <QWidget>
#include <filesystem>
#include <functional>
#include <vector>

#include "app/elided_label.h"
#include "engine/cost_report.h"
#include "engine/kept_report.h"
#include "settings/output_file.h"

class QAction;
class QCheckBox;
class QLabel;
class QPushButton;
class QSpinBox;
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
  // The page's tab caption, with the products that need attention counted.
  static QString Caption(int attentionCount);

  // Shows a run's report; a trace (a single-product run) is drawn as well.
  void ShowRun(const CostReport& report, const std::vector<TracePoint>& trace, const QString& productId, bool preview);
  // The database's file on this machine, which a saved CSV never replaces.
  void SetDatabaseFile(const std::filesystem::path& file);
  // Writes the shown report as CSV, replacing the file whole; false, with
  // Error() set, when it could not be written or the file is refused (the
  // database, a link, anything but a text file).
  // `shownOnly`: the rows the view shows (a filter on), in the report's
  // order; otherwise every row.
  bool SaveCsv(const QString& path, bool shownOnly = false);
  // Where "Save CSV..." offers to save first: a name with today's date in
  // the folder a CSV was last saved in.
  QString DefaultCsvPath() const;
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
  // Only the products that need attention (need_attention.h), or every
  // product again; and the share of the old average beyond which a change
  // needs it, in percent (remembered).
  void SetAttentionOnly(bool on);
  void SetAttentionPercent(int percent);
  int AttentionCount() const { return attentionCount_; }
  // True while a view shows only some of the rows.
  bool Filtered() const;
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
  QCheckBox* AttentionBox() const { return attentionOnly_; }
  QSpinBox* AttentionPercentBox() const { return attentionPercent_; }
  QLabel* RunLabel() const { return runLine_; }
  ProductCostChart* Chart() const { return chart_; }
  ElidedLabel* SummaryLabel() const { return summary_; }

 signals:
  // The products needing attention were counted anew (a run shown, the
  // share changed).
  void AttentionCounted(int count);
  // The report was saved as CSV at `path`.
  void Saved(const QString& path);

 private:
  void AskAndSave();
  void ShowKeptRun(const std::filesystem::path& csv, const LoadedReport& loaded);
  void ApplyFilters();
  void MarkAttention();

  CostReport report_;
  std::vector<CostReportRow> rows_;  // as the table was filled; its items point here by index
  int attentionCount_ = 0;
  std::filesystem::path logsFolder_;
  std::function<bool(const QUrl&)> openFolder_;
  KeptFiles kept_;
  QString error_;
  ElidedLabel* summary_ = nullptr;
  QLabel* runLine_ = nullptr;
  QPushButton* save_ = nullptr;
  QCheckBox* failedOnly_ = nullptr;
  QCheckBox* attentionOnly_ = nullptr;
  QSpinBox* attentionPercent_ = nullptr;
  QPushButton* openLogs_ = nullptr;
  QAction* copy_ = nullptr;
  QSplitter* splitter_ = nullptr;
  QTableWidget* table_ = nullptr;
  ProductCostChart* chart_ = nullptr;
};

}  // namespace avgcost
