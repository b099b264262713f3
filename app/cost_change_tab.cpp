#include "app/cost_change_tab.h"

#include <QBrush>
#include <QColor>
#include <QDir>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QSplitter>
#include <QTableWidget>
#include <QVBoxLayout>
#include <cmath>
#include <sstream>

#include "app/cost_summary_text.h"
#include "app/product_cost_chart.h"
#include "app/table_number.h"
#include "settings/output_file.h"

namespace avgcost {
namespace {

QString FromUtf8(const std::string& text) {
  return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

const QColor kFailedColour(255, 200, 200);

// A cell shown as text but sorted by its number; an empty cell sorts
// below every number.
class NumberItem final : public QTableWidgetItem {
 public:
  NumberItem(std::optional<double> value, NumberKind kind)
      : QTableWidgetItem(value ? TableNumber(*value, kind) : QString()), value_(value) {
    setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
  }
  bool operator<(const QTableWidgetItem& other) const override {
    const auto* number = dynamic_cast<const NumberItem*>(&other);
    if (!number) return QTableWidgetItem::operator<(other);
    if (!value_ || !number->value_) return !value_ && number->value_;
    return *value_ < *number->value_;
  }

 private:
  std::optional<double> value_;
};

QString OutcomeLabel(ProductOutcome outcome) {
  switch (outcome) {
    case ProductOutcome::Reset:
      return QStringLiteral("重置");
    case ProductOutcome::Failed:
      return QStringLiteral("失敗");
    case ProductOutcome::EmptyLedger:
      return QStringLiteral("無異動");
  }
  return {};
}

}  // namespace

CostChangeTab::CostChangeTab(QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("TabSheetCostChanges"));
  summary_ = new QLabel(this);
  summary_->setObjectName(QStringLiteral("CostSummary"));
  summary_->setTextInteractionFlags(Qt::TextSelectableByMouse);
  summary_->setText(QStringLiteral("尚未執行重置"));
  save_ = new QPushButton(QStringLiteral("另存 CSV..."), this);
  save_->setObjectName(QStringLiteral("SaveCostCsv"));
  save_->setEnabled(false);
  connect(save_, &QPushButton::clicked, this, &CostChangeTab::AskAndSave);

  table_ = new QTableWidget(0, ColumnCount);
  table_->setObjectName(QStringLiteral("CostTable"));
  table_->setHorizontalHeaderLabels({QStringLiteral("商品"), QStringLiteral("原平均成本"), QStringLiteral("新平均成本"),
                                     QStringLiteral("差額"), QStringLiteral("庫存量"), QStringLiteral("庫存金額變動"),
                                     QStringLiteral("帳列數"), QStringLiteral("結果")});
  table_->setEditTriggers(QAbstractItemView::NoEditTriggers);
  table_->setSelectionBehavior(QAbstractItemView::SelectRows);
  table_->verticalHeader()->setDefaultSectionSize(table_->fontMetrics().height() + 4);
  table_->verticalHeader()->hide();
  table_->horizontalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);
  table_->horizontalHeader()->setStretchLastSection(true);
  table_->setSortingEnabled(true);

  chart_ = new ProductCostChart;
  chart_->hide();
  splitter_ = new QSplitter(Qt::Vertical, this);
  splitter_->addWidget(table_);
  splitter_->addWidget(chart_);
  splitter_->setChildrenCollapsible(false);

  auto* top = new QHBoxLayout;
  top->addWidget(summary_, 1);
  top->addWidget(save_);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(2, 2, 2, 2);
  layout->setSpacing(2);
  layout->addLayout(top);
  layout->addWidget(splitter_, 1);
}

void CostChangeTab::ShowRun(const CostReport& report, const std::vector<TracePoint>& trace, const QString& productId,
                            bool preview) {
  report_ = report;
  const std::vector<CostReportRow> rows = report_.Rows();
  table_->setSortingEnabled(false);
  table_->clearContents();
  table_->setRowCount(static_cast<int>(rows.size()));
  int r = 0;
  for (const CostReportRow& row : rows) {
    const ProductResult& p = row.result;
    const bool reset = p.outcome == ProductOutcome::Reset;
    auto cost = [](std::optional<double> value) { return new NumberItem(value, NumberKind::Cost); };
    auto* id = new QTableWidgetItem(FromUtf8(p.productId));
    QString outcome = OutcomeLabel(p.outcome);
    if (!p.message.empty()) outcome += QStringLiteral(": ") + FromUtf8(p.message);
    auto* outcomeItem = new QTableWidgetItem(outcome);
    outcomeItem->setToolTip(FromUtf8(p.message));
    table_->setItem(r, Product, id);
    table_->setItem(r, OldAvg, cost(p.oldAvg));
    table_->setItem(r, NewAvg, cost(reset ? std::optional(p.newAvg) : std::nullopt));
    table_->setItem(r, Difference, cost(reset ? std::optional(row.difference) : std::nullopt));
    table_->setItem(r, OnHand, new NumberItem(reset ? std::optional(p.onHandQty) : std::nullopt, NumberKind::Quantity));
    table_->setItem(r, ValueChange,
                    new NumberItem(reset ? std::optional(row.valueChange) : std::nullopt, NumberKind::Value));
    table_->setItem(r, LedgerRows, new NumberItem(static_cast<double>(p.ledgerRows), NumberKind::Count));
    table_->setItem(r, Outcome, outcomeItem);
    if (p.outcome == ProductOutcome::Failed) {
      for (int c = 0; c < ColumnCount; ++c) table_->item(r, c)->setBackground(kFailedColour);
    }
    ++r;
  }
  // The report's own order (largest value change first) until the operator
  // clicks a header.
  table_->horizontalHeader()->setSortIndicator(-1, Qt::DescendingOrder);
  table_->setSortingEnabled(true);

  summary_->setText(CostSummaryText(report_.Summary(), preview));
  save_->setEnabled(true);

  if (trace.empty()) {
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

void CostChangeTab::SetDatabaseFile(const std::filesystem::path& file) {
  kept_ = file.empty() ? KeptFiles{} : KeptFiles{file};
}

bool CostChangeTab::SaveCsv(const QString& path) {
  std::ostringstream csv;
  report_.WriteCsv(csv);
  const std::string problem = ReplaceFile(path.toStdString(), csv.str(), kept_);
  error_ = problem.empty() ? QString()
                           : QStringLiteral("無法寫入 %1\n%2").arg(QDir::toNativeSeparators(path), FromUtf8(problem));
  return error_.isEmpty();
}

void CostChangeTab::AskAndSave() {
  const QString path = QFileDialog::getSaveFileName(this, QStringLiteral("另存成本變動"),
                                                    QStringLiteral("cost-changes.csv"), QStringLiteral("CSV (*.csv)"));
  if (path.isEmpty()) return;
  if (!SaveCsv(path)) QMessageBox::critical(this, windowTitle(), error_);
}

}  // namespace avgcost
