// What the operator does with the cost change page: the failed products
// alone, the selected rows copied as tab-separated text, the logs folder
// opened, and the last kept report shown at the next start.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTableWidget>
#include <QTest>

#include "app/cost_change_tab.h"
#include "engine/kept_report.h"
#include "support/temp_dir.h"

namespace avgcost::test {
namespace {

class CostChangeActions : public ::testing::Test {
 protected:
  CostChangeActions() {
    report_.ProductFinished({"A", 5.0, 6.0, 20, 3, ProductOutcome::Reset, ""});
    report_.ProductFinished({"B", 5.0, 0, 0, 2, ProductOutcome::Failed, "lock conflict\ton row\n12"});
    report_.ProductFinished({"C", 5.0, 2.0, 4, 1, ProductOutcome::Reset, ""});
    report_.ProductFinished({"D", std::nullopt, 0, 0, 1, ProductOutcome::Failed, "deadlock"});
    report_.ProductFinished({"E", std::nullopt, 0, 0, 0, ProductOutcome::EmptyLedger, ""});
    tab_.SetLogsFolder(logs_);
  }

  // The product ids of the rows shown, top to bottom.
  QStringList ShownIds() {
    QStringList ids;
    QTableWidget* table = tab_.Table();
    for (int visual = 0; visual < table->rowCount(); ++visual) {
      const int row = table->verticalHeader()->logicalIndex(visual);
      if (!table->isRowHidden(row)) ids << table->item(row, CostChangeTab::Product)->text();
    }
    return ids;
  }

  int RowOf(const QString& id) {
    const auto found = tab_.Table()->findItems(id, Qt::MatchExactly);
    return found.isEmpty() ? -1 : found.front()->row();
  }

  TempDir folder_;
  std::filesystem::path logs_ = folder_ / "logs";
  CostReport report_;
  CostChangeTab tab_;
};

TEST_F(CostChangeActions, TheFailedOnlyBoxShowsTheFailedProductsInAnyOrder) {
  tab_.ShowRun(report_, {}, QString(), false);
  EXPECT_EQ(ShownIds(), (QStringList{"A", "C", "B", "D", "E"}));
  EXPECT_TRUE(tab_.FailedOnlyBox()->text().contains("(2)"));

  QTest::mouseClick(tab_.FailedOnlyBox(), Qt::LeftButton, {}, QPoint(5, tab_.FailedOnlyBox()->height() / 2));
  ASSERT_TRUE(tab_.FailedOnlyBox()->isChecked());
  EXPECT_EQ(ShownIds(), (QStringList{"B", "D"}));
  // A sort moves the rows; the filter follows them.
  tab_.Table()->sortByColumn(CostChangeTab::Product, Qt::DescendingOrder);
  EXPECT_EQ(ShownIds(), (QStringList{"D", "B"}));
  // A new run's report keeps the view the operator chose.
  tab_.ShowRun(report_, {}, QString(), false);
  EXPECT_EQ(ShownIds().size(), 2);

  tab_.SetFailedOnly(false);
  EXPECT_EQ(ShownIds().size(), 5);
}

TEST_F(CostChangeActions, CopyTakesTheSelectedRowsInViewOrderAsTabSeparatedText) {
  tab_.ShowRun(report_, {}, QString(), false);
  QTableWidget* table = tab_.Table();
  EXPECT_EQ(tab_.SelectedRowsText(), "");

  table->sortByColumn(CostChangeTab::Product, Qt::DescendingOrder);  // E D C B A
  table->selectRow(RowOf("B"));
  table->selectionModel()->select(table->model()->index(RowOf("D"), CostChangeTab::OldAvg),
                                  QItemSelectionModel::Select | QItemSelectionModel::Rows);
  const QString header = "商品\t原平均成本\t新平均成本\t差額\t庫存量\t庫存金額變動\t帳列數\t結果";
  const QStringList lines = tab_.SelectedRowsText().split(u'\n', Qt::SkipEmptyParts);
  ASSERT_EQ(lines.size(), 3) << tab_.SelectedRowsText().toStdString();
  EXPECT_EQ(lines[0], header);
  EXPECT_EQ(lines[1], "D\t\t\t\t\t\t1\tfailed: deadlock");
  // A tab or line break inside a cell never splits it.
  EXPECT_EQ(lines[2], "B\t5.000\t\t\t\t\t2\tfailed: lock conflict on row 12");

  // Ctrl+C on the table puts every selected row on the clipboard, not one
  // cell; hidden rows stay out of a select-all.
  tab_.SetFailedOnly(true);
  table->selectAll();
  table->setFocus();
  QApplication::clipboard()->clear();
  QTest::keyClick(table, Qt::Key_C, Qt::ControlModifier);
  EXPECT_EQ(QApplication::clipboard()->text(), tab_.SelectedRowsText());
  EXPECT_EQ(QApplication::clipboard()->text().count(u'\n'), 3);  // the header and D, B
  EXPECT_TRUE(QApplication::clipboard()->text().contains("\nD\t"));
}

TEST_F(CostChangeActions, TheLogsFolderOpensMadeIfMissing) {
  std::vector<QUrl> opened;
  tab_.SetFolderOpener([&](const QUrl& url) {
    opened.push_back(url);
    return true;
  });
  QTest::mouseClick(tab_.findChild<QPushButton*>("OpenLogsFolder"), Qt::LeftButton);
  ASSERT_EQ(opened.size(), 1u);
  EXPECT_EQ(opened.front(), QUrl::fromLocalFile(QString::fromStdString(logs_.string())));
  EXPECT_TRUE(std::filesystem::is_directory(logs_));
}

TEST_F(CostChangeActions, TheLastKeptReportIsShownWithTheRunItCameFrom) {
  EXPECT_FALSE(tab_.ShowLastKeptReport("/data/store.fdb"));
  EXPECT_FALSE(tab_.RunLabel()->isVisibleTo(&tab_));

  ResetOptions options;
  options.specifiedDateOn = false;
  KeptRunInfo older = StartKeptRun("avgcost-reset", options, "/data/store.fdb");
  older.startedAt -= 3600;
  older.ended = "complete";
  CostReport one;
  one.ProductFinished({"OLD", 1.0, 2.0, 1, 1, ProductOutcome::Reset, ""});
  ASSERT_EQ(KeepReport(logs_, older, one, {}, 30).error, "");
  options.preview = true;
  KeptRunInfo latest = StartKeptRun("avgcost-batch", options, "/data/store.fdb");
  latest.ended = "stopped, 5 of 9 products walked, 2 failed";
  const KeptReportFiles kept = KeepReport(logs_, latest, report_, {}, 30);
  ASSERT_EQ(kept.error, "");

  CostChangeTab atStart;
  atStart.SetLogsFolder(logs_);
  ASSERT_TRUE(atStart.ShowLastKeptReport("/data/store.fdb"));
  EXPECT_EQ(atStart.Table()->rowCount(), 5);
  const QString line = atStart.RunLabel()->text();
  EXPECT_TRUE(atStart.RunLabel()->isVisibleTo(&atStart));
  for (const std::string& part :
       {latest.started, std::string("avgcost-batch"), latest.ended, kept.csv.filename().string()})
    EXPECT_TRUE(line.contains(QString::fromStdString(part))) << line.toStdString() << " lacks " << part;
  EXPECT_TRUE(atStart.SummaryLabel()->text().startsWith("preview")) << atStart.SummaryLabel()->text().toStdString();
  EXPECT_TRUE(atStart.SummaryLabel()->text().contains("failed 2"));

  // A run of this window replaces it and says where its own report went.
  atStart.ShowRun(one, {}, QString(), false);
  atStart.ShowKeptAs(kept.csv, "");
  EXPECT_EQ(atStart.Table()->rowCount(), 1);
  EXPECT_TRUE(atStart.RunLabel()->text().contains(QString::fromStdString(kept.csv.filename().string())));
}

// A later run that selected nothing, or one on another database, does not
// hide the last report of this database; of two runs in one second the
// second counts as the later.
TEST_F(CostChangeActions, TheLastKeptReportIsThisDatabasesLastRunThatReachedAProduct) {
  ResetOptions options;
  CostReport first, second, nothing;
  first.ProductFinished({"FIRST", 1.0, 2.0, 1, 1, ProductOutcome::Reset, ""});
  second.ProductFinished({"SECOND", 1.0, 2.0, 1, 1, ProductOutcome::Reset, ""});
  KeptRunInfo run = StartKeptRun("avgcost-reset", options, "/data/store.fdb");
  run.startedAt -= 60;
  run.ended = "complete";
  ASSERT_EQ(KeepReport(logs_, run, first, {}, 30).error, "");
  ASSERT_EQ(KeepReport(logs_, run, second, {}, 30).error, "");  // the same second: "-2"
  KeptRunInfo empty = StartKeptRun("avgcost-reset", options, "/data/store.fdb");
  empty.ended = "complete, 0 of 0 products walked";
  ASSERT_EQ(KeepReport(logs_, empty, nothing, {}, 30).error, "");
  KeptRunInfo other = StartKeptRun("avgcost-batch", options, "/data/other.fdb");
  ASSERT_EQ(KeepReport(logs_, other, first, {}, 30).error, "");

  ASSERT_TRUE(tab_.ShowLastKeptReport("/data/store.fdb"));
  ASSERT_EQ(tab_.Table()->rowCount(), 1);
  EXPECT_EQ(tab_.Table()->item(0, CostChangeTab::Product)->text(), "SECOND");
  EXPECT_FALSE(tab_.ShowLastKeptReport("/data/none.fdb"));
}

}  // namespace
}  // namespace avgcost::test
