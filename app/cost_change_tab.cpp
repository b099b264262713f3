/*
 * Fills a table, a summary line and, for a single product, a chart from one cost report, and lets
 * the operator filter, copy and save the result. ShowRun copies the report into report_ and rows_,
 * and each product item carries its index into rows_, so marking and saving find a row's data
 * wherever sorting has put it. MarkAttention stores the reasons on those items, and ApplyFilters
 * then hides rows by the stored reasons and outcomes. A report kept on disk is loaded and sent
 * through the same ShowRun, with a line added that names the run.
 */
#include "app/cost_change_tab.h"

#include <QAction>
#include <QBrush>
#include <QCheckBox>
#include <QClipboard>
#include <QColor>
#include <QCoreApplication>
#include <QDate>
#include <QDesktopServices>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLocale>
#include <QMessageBox>
#include <QPushButton>
#include <QRegularExpression>
#include <QSpinBox>
#include <QSplitter>
#include <QTableWidget>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>
#include <sstream>

#include "app/cost_summary_text.h"
#include "app/elided_label.h"
#include "app/need_attention.h"
#include "app/operator_texts.h"
#include "app/product_cost_chart.h"
#include "app/qt_text.h"
#include "app/remembered_view.h"
#include "app/sort_arrow_style.h"
#include "app/table_number.h"
#include "app/table_rows_text.h"
#include "engine/kept_report.h"
#include "settings/output_file.h"

namespace avgcost {
namespace {

const QColor kFailedColour(255, 200, 200);
const QColor kAttentionColour(255, 240, 180);
// The outcome item carries the product's outcome, for the failed-only view.
constexpr int kOutcomeRole = Qt::UserRole;
// The product item carries its row's place in rows_, whatever the sort.
constexpr int kRowRole = Qt::UserRole + 1;
// ... and the reasons it needs attention for.
constexpr int kAttentionRole = Qt::UserRole + 2;
// The operator's remembered settings are found by these keys; renaming one makes the stored value
// fall back to its default.
const QString kAttentionPercentKey = QStringLiteral("costChanges/attentionPercent");
const QString kCsvFolderKey = QStringLiteral("costChanges/csvFolder");

QString PathText(const std::filesystem::path& path) {
  return QDir::toNativeSeparators(QString::fromStdString(path.string()));
}

// Ctrl+C (or the platform's copy key) on the table copies the selected
// rows, not the one current cell the view would copy.
class CopyKeyFilter final : public QObject {
 public:
  CopyKeyFilter(QObject* parent, std::function<void()> copy) : QObject(parent), copy_(std::move(copy)) {}
  bool eventFilter(QObject*, QEvent* event) override {
    const bool copyKey = (event->type() == QEvent::KeyPress || event->type() == QEvent::ShortcutOverride) &&
                         static_cast<QKeyEvent*>(event)->matches(QKeySequence::Copy);
    if (!copyKey) return false;
    // Qt sends ShortcutOverride before it matches a key to shortcuts. Accepting it makes the key
    // arrive again as an ordinary KeyPress, and that second event does the copying.
    if (event->type() == QEvent::ShortcutOverride) {
      event->accept();  // the key comes to the table, whatever shortcut the window has
      return true;
    }
    copy_();
    return true;
  }

 private:
  std::function<void()> copy_;
};

// A cell shown as text but sorted by its number; an empty cell sorts
// below every number.
NumberKind ShownAs(ReportColumnKind kind) {
  switch (kind) {
    case ReportColumnKind::Quantity:
      return NumberKind::Quantity;
    case ReportColumnKind::Money:
      return NumberKind::Value;
    case ReportColumnKind::Count:
      return NumberKind::Count;
    // ShowRun handles text columns before it asks for a number form, so a text kind is not
    // expected here.
    default:
      return NumberKind::Cost;
  }
}

class NumberItem final : public QTableWidgetItem {
 public:
  NumberItem(std::optional<double> value, NumberKind kind)
      : QTableWidgetItem(value ? TableNumber(*value, kind) : QString()), value_(value) {
    setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
  }
  bool operator<(const QTableWidgetItem& other) const override {
    const auto* number = dynamic_cast<const NumberItem*>(&other);
    if (!number) return QTableWidgetItem::operator<(other);
    // With at least one side empty, the result is true only when this one is empty and the other
    // is not. Two empty cells are therefore neither less than the other, which the sort needs for
    // a consistent order.
    if (!value_ || !number->value_) return !value_ && number->value_;
    return *value_ < *number->value_;
  }

 private:
  std::optional<double> value_;
};

// Preview changes only the wording for a reset product; the other outcomes read the same either
// way.
QString OutcomeLabel(ProductOutcome outcome, bool preview) {
  switch (outcome) {
    case ProductOutcome::Reset:
      return preview ? CostChangeTab::tr("preview, not written") : CostChangeTab::tr("reset");
    case ProductOutcome::Failed:
      return CostChangeTab::tr("failed");
    case ProductOutcome::EmptyLedger:
      return CostChangeTab::tr("no movement");
  }
  return {};
}

// Why a product needs attention, one reason a line.
QString AttentionText(unsigned reasons, int percent) {
  // The reasons are bit flags, so one product can get several lines. No reason gives an empty
  // string, which MarkAttention uses to clear a tooltip.
  QStringList lines;
  if (reasons & kZeroCostOnHand) lines << CostChangeTab::tr("new average cost 0 with stock on hand");
  if (reasons & kNegativeStock) lines << CostChangeTab::tr("negative stock on hand");
  if (reasons & kLargeChange) lines << CostChangeTab::tr("average cost changed by more than %1 %").arg(percent);
  return lines.join(u'\n');
}

}  // namespace

CostChangeTab::CostChangeTab(QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("TabSheetCostChanges"));
  // One line, cut with its whole text as tooltip where the window is
  // narrow: the table keeps the room.
  summary_ = new ElidedLabel(this);
  summary_->setObjectName(QStringLiteral("CostSummary"));
  summary_->SetFullText(tr("no run yet"));
  save_ = new QPushButton(tr("Sa&ve CSV..."), this);
  save_->setObjectName(QStringLiteral("SaveCostCsv"));
  save_->setEnabled(false);
  connect(save_, &QPushButton::clicked, this, &CostChangeTab::AskAndSave);
  failedOnly_ = new QCheckBox(tr("Failed &only"), this);
  failedOnly_->setObjectName(QStringLiteral("FailedOnly"));
  failedOnly_->setToolTip(tr("Show only the failed products"));
  connect(failedOnly_, &QCheckBox::toggled, this, [this](bool on) {
    // attentionOnly_ is created further down, but this runs only on a toggle, when it exists.
    // Unchecking the other box fires its own handler with false, which just filters again, so the
    // two handlers do not call each other endlessly.
    if (on) attentionOnly_->setChecked(false);  // one view at a time
    ApplyFilters();
  });
  attentionOnly_ = new QCheckBox(tr("Needs &attention"), this);
  attentionOnly_->setObjectName(QStringLiteral("AttentionOnly"));
  attentionOnly_->setToolTip(
      tr("Show only the products whose new average cost is 0 with stock on hand, whose stock is negative, or whose "
         "average cost changed by more than the share beside"));
  connect(attentionOnly_, &QCheckBox::toggled, this, [this](bool on) {
    if (on) failedOnly_->setChecked(false);
    ApplyFilters();
  });
  attentionPercent_ = new QSpinBox(this);
  attentionPercent_->setObjectName(QStringLiteral("AttentionPercent"));
  attentionPercent_->setRange(1, 10000);
  attentionPercent_->setSuffix(QStringLiteral(" %"));
  attentionPercent_->setToolTip(tr("A change of the average cost beyond this share of the old one needs attention"));
  // The range is set first, so a remembered value outside 1 to 10000 is brought into it. The
  // signal is connected only afterwards: MarkAttention uses table_, which does not exist yet.
  attentionPercent_->setValue(RememberedValue(kAttentionPercentKey, kDefaultAttentionPercent).toInt());
  connect(attentionPercent_, &QSpinBox::valueChanged, this, [this](int percent) {
    Remember(kAttentionPercentKey, percent);
    MarkAttention();
  });
  openLogs_ = new QPushButton(tr("&Logs folder"), this);
  openLogs_->setObjectName(QStringLiteral("OpenLogsFolder"));
  openLogs_->setToolTip(tr("Open the folder of the logs and kept reports"));
  connect(openLogs_, &QPushButton::clicked, this, &CostChangeTab::OpenLogsFolder);
  runLine_ = new QLabel(this);
  runLine_->setObjectName(QStringLiteral("KeptRun"));
  runLine_->setTextInteractionFlags(Qt::TextSelectableByMouse);
  runLine_->setWordWrap(true);
  runLine_->hide();
  openFolder_ = [](const QUrl& url) { return QDesktopServices::openUrl(url); };

  table_ = new QTableWidget(0, ColumnCount);
  table_->setObjectName(QStringLiteral("CostTable"));
  QStringList labels;
  // Columns without a label are skipped here and in ShowRun alike. This keeps table positions
  // equal to the Column enum; a new labelled column needs an enumerator at the same place.
  for (const ReportColumn& column : kCostReportColumns)
    if (column.label) labels << QString::fromUtf8(column.label);
  Q_ASSERT(labels.size() == ColumnCount);
  table_->setHorizontalHeaderLabels(labels);
  table_->setEditTriggers(QAbstractItemView::NoEditTriggers);
  table_->setSelectionBehavior(QAbstractItemView::SelectRows);
  table_->verticalHeader()->setDefaultSectionSize(table_->fontMetrics().height() + 4);
  table_->verticalHeader()->hide();
  table_->horizontalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);
  table_->horizontalHeader()->setStretchLastSection(true);
  table_->setSortingEnabled(true);
  // A sort moves the rows; the failed-only view follows them.
  connect(table_->horizontalHeader(), &QHeaderView::sortIndicatorChanged, this, &CostChangeTab::ApplyFilters);
  UseReadableSortArrows(table_->horizontalHeader());
  copy_ = new QAction(tr("Copy the selected rows"), table_);
  copy_->setObjectName(QStringLiteral("CopyRows"));
  copy_->setShortcut(QKeySequence::Copy);
  // The shortcut belongs to the table alone, not to the whole window. The key filter installed
  // below claims the key before shortcuts are matched.
  copy_->setShortcutContext(Qt::WidgetShortcut);
  connect(copy_, &QAction::triggered, this, &CostChangeTab::CopySelectedRows);
  auto* selectAll = new QAction(tr("Select all"), table_);
  connect(selectAll, &QAction::triggered, table_, &QTableWidget::selectAll);
  table_->addActions({copy_, selectAll});
  table_->setContextMenuPolicy(Qt::ActionsContextMenu);
  // The filter is a child of the table and is deleted with it.
  table_->installEventFilter(new CopyKeyFilter(table_, [this] { CopySelectedRows(); }));

  chart_ = new ProductCostChart;
  chart_->hide();
  splitter_ = new QSplitter(Qt::Vertical, this);
  // The table and the chart were made without a parent; adding them makes the splitter their
  // owner.
  splitter_->addWidget(table_);
  splitter_->addWidget(chart_);
  splitter_->setChildrenCollapsible(false);

  auto* top = new QHBoxLayout;
  top->addWidget(failedOnly_);
  top->addWidget(attentionOnly_);
  top->addWidget(attentionPercent_);
  top->addStretch(1);
  top->addWidget(openLogs_);
  top->addWidget(save_);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(2, 2, 2, 2);
  layout->setSpacing(2);
  layout->addWidget(runLine_);
  layout->addWidget(summary_);
  layout->addLayout(top);
  layout->addWidget(splitter_, 1);
  // Tab follows the screen: the row of buttons left to right, then the
  // table and the chart under it.
  setTabOrder(failedOnly_, attentionOnly_);
  setTabOrder(attentionOnly_, attentionPercent_);
  setTabOrder(attentionPercent_, openLogs_);
  setTabOrder(openLogs_, save_);
  setTabOrder(save_, table_);
}

void CostChangeTab::ShowRun(const CostReport& report, const std::vector<TracePoint>& trace, const QString& productId,
                            bool preview) {
  report_ = report;
  // Any line about an earlier run goes away here, so ShowKeptRun and ShowKeptAs have to set theirs
  // after this method, not before.
  runLine_->hide();
  rows_ = report_.Rows();
  // Sorting is off while the cells are filled. Otherwise setting an item in the sorted column
  // could move its row at once, and the row's remaining cells would land in another product's row.
  table_->setSortingEnabled(false);
  table_->clearContents();
  table_->setRowCount(static_cast<int>(rows_.size()));
  int r = 0;
  for (const CostReportRow& row : rows_) {
    const ProductResult& p = row.result;
    int c = 0;
    for (const ReportColumn& column : kCostReportColumns) {
      // c counts labelled columns only, so it is not advanced here.
      if (!column.label) continue;
      QTableWidgetItem* item = nullptr;
      if (c == Outcome) {
        // The outcome in the window's words, with the cause's lead beside
        // it; the whole cause, details too, where the pointer rests.
        QString outcome = OutcomeLabel(p.outcome, preview);
        if (!p.message.empty()) outcome += QStringLiteral(": ") + CauseLead(FromUtf8(p.message));
        item = new QTableWidgetItem(outcome);
        item->setToolTip(OperatorLine(FromUtf8(p.message)));
        item->setData(kOutcomeRole, static_cast<int>(p.outcome));
      } else if (column.kind == ReportColumnKind::Text) {
        item = new QTableWidgetItem(FromUtf8(column.text(row)));
      } else {
        item = new NumberItem(column.number(row), ShownAs(column.kind));
      }
      // The index is data of the item and moves with it, so after a sort it still leads to the
      // right entry of rows_.
      if (c == Product) item->setData(kRowRole, r);
      table_->setItem(r, c++, item);
    }
    if (p.outcome == ProductOutcome::Failed) {
      for (int c = 0; c < ColumnCount; ++c) table_->item(r, c)->setBackground(kFailedColour);
    }
    ++r;
  }
  // The report's own order (largest value change first) until the operator
  // clicks a header.
  table_->horizontalHeader()->setSortIndicator(-1, Qt::DescendingOrder);
  // Enabling sorting sorts at once by the header's indicator, so the indicator has to be cleared
  // before this call.
  table_->setSortingEnabled(true);
  // Needs the filled table and the row indexes set above. It also applies the current filters to
  // the new rows and announces the new count.
  MarkAttention();

  summary_->SetFullText(CostSummaryText(report_.Summary(), preview));
  save_->setEnabled(true);
  failedOnly_->setText(tr("Failed &only (%1)").arg(report_.Summary().failed));

  if (trace.empty()) {
    // Lifts the height limit that an earlier single-product run may have left on the table.
    table_->setMaximumHeight(QWIDGETSIZE_MAX);
    chart_->Clear();
    chart_->hide();
    return;
  }
  chart_->SetTrace(productId, trace);
  chart_->show();
  // One product: the table needs a line or two, the chart the rest.
  const int tableHeight = table_->horizontalHeader()->height() + 2 * table_->verticalHeader()->defaultSectionSize() + 4;
  table_->setMaximumHeight(tableHeight);
}

QString CostChangeTab::Caption(int attentionCount) {
  // The window's own words: the page was added by this window.
  return attentionCount == 0 ? QCoreApplication::translate("avgcost::TFormAvgCostReSet", "Cost changes")
                             : tr("Cost changes (%1 need attention)").arg(QLocale().toString(attentionCount));
}

// Judges every row anew against the current percentage, stores the reasons for ApplyFilters, and
// colours the row. It runs after each fill and each change of the percentage, and takes the
// figures from rows_, not from the displayed text.
void CostChangeTab::MarkAttention() {
  const int percent = attentionPercent_->value();
  attentionCount_ = 0;
  for (int r = 0; r < table_->rowCount(); ++r) {
    QTableWidgetItem* product = table_->item(r, Product);
    if (!product) continue;
    const CostReportRow& row = rows_[static_cast<std::size_t>(product->data(kRowRole).toInt())];
    const unsigned reasons = AttentionReasons(row.result, percent);
    product->setData(kAttentionRole, reasons);
    // A failed row keeps its red background and is left out of the count.
    if (row.result.outcome == ProductOutcome::Failed) continue;  // red already
    // The comparison adds 1 for a product with any reason, so two reasons on one product still
    // count once.
    attentionCount_ += reasons != kAttentionNone;
    // The reasons on every cell of the row, where the pointer rests.
    const QString why = AttentionText(reasons, percent);
    for (int c = 0; c < ColumnCount; ++c) {
      QTableWidgetItem* item = table_->item(r, c);
      // The empty brush takes the colour off a row that no longer qualifies. A product marked only
      // for a 7 % change at a limit of 5 loses its mark when the limit becomes 10.
      item->setBackground(reasons ? QBrush(kAttentionColour) : QBrush());
      // The outcome cell keeps the tooltip with the whole cause that ShowRun gave it.
      if (c != Outcome) item->setToolTip(why);
    }
  }
  attentionOnly_->setText(tr("Needs &attention (%1)").arg(attentionCount_));
  // The new marks can move rows into or out of the attention view, so the hidden state has to be
  // worked out again.
  ApplyFilters();
  emit AttentionCounted(attentionCount_);
}

// Sets the hidden state of every row from the two boxes, showing as well as hiding; with both off
// every row is visible. It reads only data stored on the items, so it works in whatever order the
// rows stand.
void CostChangeTab::ApplyFilters() {
  const bool failedOnly = failedOnly_->isChecked(), attentionOnly = attentionOnly_->isChecked();
  for (int r = 0; r < table_->rowCount(); ++r) {
    const QTableWidgetItem* outcome = table_->item(r, Outcome);
    const QTableWidgetItem* product = table_->item(r, Product);
    const bool failed = outcome && outcome->data(kOutcomeRole).toInt() == static_cast<int>(ProductOutcome::Failed);
    const bool attention = product && product->data(kAttentionRole).toUInt() != kAttentionNone;
    table_->setRowHidden(r, (failedOnly && !failed) || (attentionOnly && !attention));
  }
}

bool CostChangeTab::Filtered() const { return failedOnly_->isChecked() || attentionOnly_->isChecked(); }

void CostChangeTab::SetFailedOnly(bool on) {
  failedOnly_->setChecked(on);
  // The box emits toggled only when its state changes. This call applies the filter also when the
  // box already had the wanted state.
  ApplyFilters();
}

void CostChangeTab::SetAttentionOnly(bool on) {
  attentionOnly_->setChecked(on);
  ApplyFilters();
}

// Goes through the spin box, so the value is limited to its range, and a real change is remembered
// and marked by the handler connected in the constructor.
void CostChangeTab::SetAttentionPercent(int percent) { attentionPercent_->setValue(percent); }

QString CostChangeTab::SelectedRowsText() const { return SelectedRowsAsTsv(*table_); }

void CostChangeTab::CopySelectedRows() {
  const QString text = SelectedRowsText();
  // With nothing to copy, the clipboard keeps what it had.
  if (!text.isEmpty()) QGuiApplication::clipboard()->setText(text);
}

bool CostChangeTab::OpenLogsFolder() {
  if (logsFolder_.empty()) return false;
  std::error_code ec;
  // The error code keeps a failure from throwing and is not looked at; what the opener returns
  // decides how this ends.
  std::filesystem::create_directories(logsFolder_, ec);
  if (openFolder_(QUrl::fromLocalFile(QString::fromStdString(logsFolder_.string())))) return true;
  // No file manager took it (a bare desktop, a remote session): the path
  // at least, to copy.
  QMessageBox box(QMessageBox::Information, window()->windowTitle(),
                  tr("The folder could not be opened:\n%1").arg(PathText(logsFolder_)), QMessageBox::Ok, this);
  box.setTextInteractionFlags(Qt::TextSelectableByMouse);
  box.exec();
  return false;
}

// The kept reports of `logsFolder`, newest first: by the start in the name,
// then by the number a second run of the same second got.
static std::vector<std::filesystem::path> KeptReportsNewestFirst(const std::filesystem::path& logsFolder) {
  // The start has fixed-width parts from year down to second, so comparing it as text orders it by
  // time. The suffix is limited to nine digits, which always fits an int.
  static const QRegularExpression name(
      QStringLiteral("^avgcost-report-(\\d{4}-\\d{2}-\\d{2}-\\d{6})(?:-(\\d{1,9}))?\\.csv$"));
  std::vector<std::pair<std::pair<QString, int>, std::filesystem::path>> found;
  std::error_code ec;
  // A folder that cannot be opened gives no entries instead of an exception, and so an empty list.
  for (const auto& entry : std::filesystem::directory_iterator(logsFolder, ec)) {
    const auto m = name.match(QString::fromStdString(entry.path().filename().string()));
    // The link test is needed besides the other one, because is_regular_file follows a link and
    // would accept one that points to a regular file.
    if (!m.hasMatch() || entry.is_symlink(ec) || !entry.is_regular_file(ec)) continue;
    // A name without a suffix counts as number 1. Of two reports with the same start, the one
    // ending in -2 is thus newer and comes first.
    found.push_back({{m.captured(1), m.captured(2).isEmpty() ? 1 : m.captured(2).toInt()}, entry.path()});
  }
  std::sort(found.begin(), found.end(), [](const auto& a, const auto& b) { return a.first > b.first; });
  std::vector<std::filesystem::path> paths;
  for (auto& f : found) paths.push_back(std::move(f.second));
  return paths;
}

bool CostChangeTab::ShowLastKeptReport(const std::string& database) {
  if (logsFolder_.empty() || database.empty()) return false;
  // The latest run of this database that reached a product: a run that
  // selected nothing, or one on another database, would hide the report
  // the operator wants to see.
  const std::string wanted = DatabaseWithoutCredentials(database);
  for (const std::filesystem::path& csv : KeptReportsNewestFirst(logsFolder_)) {
    const LoadedReport loaded = LoadKeptReport(csv);
    // A report that fails to load is passed over like one that does not fit, and the search goes
    // on to the next older one.
    if (!loaded.error.empty() || loaded.products.empty() || loaded.info.database != wanted) continue;
    ShowKeptRun(csv, loaded);
    return true;
  }
  return false;
}

void CostChangeTab::ShowKeptRun(const std::filesystem::path& csv, const LoadedReport& loaded) {
  CostReport report;
  // The report is rebuilt by feeding it the loaded products one by one, so its rows and summary
  // come from the same code as any other CostReport's.
  for (const ProductResult& product : loaded.products) report.ProductFinished(product);
  // The empty trace hides the chart. This comes before the run line is filled, because ShowRun
  // hides that line.
  ShowRun(report, {}, QString(), loaded.info.preview);
  // Which run this was, so the operator does not take it for a new one.
  const KeptRunInfo& info = loaded.info;
  QString line = tr("last run: ");
  // Without a recorded start the line has only the file name to tell the run by.
  if (!info.started.empty())
    line += FromUtf8(info.started + ", " + info.program + ", ") + KeptRunText(info.options, info.ended);
  line += QStringLiteral(" — ") + QString::fromStdString(csv.filename().string());
  runLine_->setText(line);
  runLine_->setToolTip(PathText(csv) +
                       (info.database.empty() ? QString() : QStringLiteral("\n") + FromUtf8(info.database)));
  runLine_->show();
}

void CostChangeTab::ShowKeptAs(const std::filesystem::path& csv, const std::string& error) {
  runLine_->setText(error.empty() ? tr("report kept: %1").arg(PathText(csv))
                                  : tr("report not kept: %1").arg(FromUtf8(error)));
  // Clears the tooltip that ShowKeptRun may have left, which names another report.
  runLine_->setToolTip(QString());
  runLine_->show();
}

void CostChangeTab::SetDatabaseFile(const std::filesystem::path& file) {
  // An empty path leaves no file to protect, and replaces any set before.
  kept_ = file.empty() ? KeptFiles{} : KeptFiles{file};
}

bool CostChangeTab::SaveCsv(const QString& path, bool shownOnly) {
  std::ostringstream csv;
  if (shownOnly) {
    // The shown rows, in the report's order as a CSV of all rows has them.
    CostReport shown;
    // The table may be sorted, so the visible rows are first marked by their index and then taken
    // in the order of rows_. If the table shows rows 2, 0 and 1 and hides 3, the marks are true,
    // true, true, false, and the CSV gets 0, 1, 2.
    std::vector<bool> visible(rows_.size(), false);
    for (int r = 0; r < table_->rowCount(); ++r)
      if (!table_->isRowHidden(r))
        visible[static_cast<std::size_t>(table_->item(r, Product)->data(kRowRole).toInt())] = true;
    for (std::size_t i = 0; i < rows_.size(); ++i)
      if (visible[i]) shown.ProductFinished(rows_[i].result);
    shown.WriteCsv(csv);
  } else {
    report_.WriteCsv(csv);
  }
  // The CSV is built in memory first and handed over whole. An empty result means success, and
  // kept_ names the database file that must not be replaced.
  const std::string problem = ReplaceFile(path.toStdString(), csv.str(), kept_);
  error_ = problem.empty() ? QString()
                           : tr("%1 could not be written:\n%2").arg(QDir::toNativeSeparators(path), FromUtf8(problem));
  if (!error_.isEmpty()) return false;
  // Only a successful save changes the remembered folder, so a place that refused the file is not
  // offered next time because of it.
  Remember(kCsvFolderKey, QFileInfo(path).absolutePath());
  emit Saved(QDir::toNativeSeparators(path));
  return true;
}

QString CostChangeTab::DefaultCsvPath() const {
  // The home folder is offered until a CSV has been saved. The name holds only the date, so a
  // second save on the same day proposes the same name.
  const QString folder = RememberedValue(kCsvFolderKey, QDir::homePath()).toString();
  const QString name = QStringLiteral("cost-changes-%1.csv").arg(QDate::currentDate().toString(Qt::ISODate));
  return QDir(folder).filePath(name);
}

void CostChangeTab::AskAndSave() {
  bool shownOnly = false;
  // The question comes up only under a filter; without one, every row is saved.
  if (Filtered()) {
    int shown = 0;
    for (int r = 0; r < table_->rowCount(); ++r) shown += !table_->isRowHidden(r);
    QMessageBox ask(QMessageBox::Question, window()->windowTitle(),
                    tr("The list shows %1 of %2 products. Save only the rows shown?")
                        .arg(QLocale().toString(shown), QLocale().toString(table_->rowCount())),
                    QMessageBox::NoButton, this);
    QPushButton* onlyShown = ask.addButton(tr("Only the rows &shown"), QMessageBox::AcceptRole);
    QPushButton* all = ask.addButton(tr("&Every row"), QMessageBox::AcceptRole);
    ask.addButton(QMessageBox::Cancel);
    ask.setDefaultButton(onlyShown);
    ask.exec();
    // Cancel, Escape and closing the box all end here, since neither of the two saving buttons was
    // clicked.
    if (ask.clickedButton() != onlyShown && ask.clickedButton() != all) return;
    shownOnly = ask.clickedButton() == onlyShown;
  }
  const QString path =
      QFileDialog::getSaveFileName(this, tr("Save the cost changes"), DefaultCsvPath(), QStringLiteral("CSV (*.csv)"));
  // An empty path means the file dialog was cancelled, which is not an error.
  if (path.isEmpty()) return;
  if (!SaveCsv(path, shownOnly)) QMessageBox::critical(this, windowTitle(), error_);
}

}  // namespace avgcost
