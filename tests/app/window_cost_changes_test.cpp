// The cost change page, the preview box and the log file, from the window's
// own button on a real embedded database.
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QLineSeries>
#include <QProgressBar>
#include <QPushButton>
#include <QScatterSeries>
#include <QTabWidget>
#include <QTableWidget>
#include <QTest>
#include <QToolButton>
#include <map>

#include "app/cost_change_tab.h"
#include "app/product_cost_chart.h"
#include "engine/kept_report.h"
#include "engine/run_log_file.h"
#include "window_fixture.h"

namespace avgcost::test {
namespace {

// Each test gets its own database with products P00000 to P00002 at an average cost of 5, and a
// shown window set for a full run. The run recalculates them to 6, so the stored cost tells a real
// run from a preview.
class WindowCostChanges : public WindowFixture {
 protected:
  // Both files have to be in the folder before MakeWindow, and the products in the table before
  // the UPDATE that gives them their starting cost. CheckBox2 is cleared last because it belongs
  // to this one window; another MakeWindow in a test does not repeat it.
  void SetUp() override {
    db_ = std::make_unique<TestDatabase>();
    WriteConnections(db_->Path());
    SeedProducts(*db_, 3);
    db_->Exec("UPDATE PRODUCT SET AVG_COST = 5");
    WriteSuiteFile();
    MakeWindow();
    Show();
    Find<QCheckBox>("CheckBox2")->setChecked(false);  // a full run
  }

  // The click returns only once the run has ended, so tests check the results on the next line
  // without waiting.
  void ClickConfirm() { QTest::mouseClick(Find<QToolButton>("SpeedButton1"), Qt::LeftButton); }

  std::unique_ptr<TestDatabase> db_;
};

TEST_F(WindowCostChanges, TheThirdTabFillsAfterARun) {
  auto* tabs = Find<QTabWidget>("PageControl1");
  ASSERT_EQ(tabs->count(), 3);
  EXPECT_EQ(tabs->tabText(0), "Infomation");
  EXPECT_EQ(tabs->tabText(1), "Error_Log");
  EXPECT_EQ(tabs->tabText(2), "Cost changes");

  ClickConfirm();

  ASSERT_TRUE(errors_.empty()) << errors_.front().toStdString();
  auto* table = Find<QTableWidget>("CostTable");
  ASSERT_EQ(table->rowCount(), 3);
  EXPECT_EQ(table->item(0, CostChangeTab::ValueChange)->text(), "20.00");
  EXPECT_TRUE(Find<QLabel>("CostSummary")->text().contains("reset 3"));
  EXPECT_EQ(db_->Number("SELECT AVG_COST FROM PRODUCT WHERE PROD_ID = 'P00000'"), 6);
  // The run's lines are in the day's log file as well.
  const auto logs = LogsFolder(folder_.Path());
  // directory_iterator throws on a missing folder, so this has to stop the test first. Reading
  // each file found there spares the test from knowing the log's name.
  ASSERT_TRUE(std::filesystem::exists(logs));
  std::string text;
  for (const auto& entry : std::filesystem::directory_iterator(logs)) text += ReadBytes(entry.path());
  EXPECT_NE(text.find("P00002重置OK..6"), std::string::npos);
}

// The products that need attention are counted on the page's tab, so the
// operator sees them from the log pages too.
TEST_F(WindowCostChanges, TheTabCountsTheProductsThatNeedAttention) {
  // The drop is 14 of 20, or 70 %. The other two products go from 5 to 6, a change of 20 %, so the
  // count is exactly 1.
  db_->Exec("UPDATE PRODUCT SET AVG_COST = 20 WHERE PROD_ID = 'P00001'");  // 20 to 6: beyond 50 %

  ClickConfirm();

  ASSERT_TRUE(errors_.empty()) << errors_.front().toStdString();
  EXPECT_EQ(Find<QTabWidget>("PageControl1")->tabText(2), "Cost changes (1 need attention)");
  EXPECT_TRUE(Find<QCheckBox>("AttentionOnly")->text().contains("(1)"));
}

// The window opens where the operator left it, at the size it had.
TEST_F(WindowCostChanges, TheWindowsSizeAndPlaceAreRemembered) {
  Window().setGeometry(120, 80, 900, 640);
  // Copied before MakeWindow destroys the window, and read back instead of reusing the numbers
  // above, in case the window adjusted them. The new window is compared without Show, so its size
  // and place have to be set by the time MakeWindow returns.
  const QRect left = Window().geometry();
  MakeWindow();  // the old one closes
  EXPECT_EQ(Window().size(), left.size());
  EXPECT_EQ(Window().pos(), left.topLeft());
}

TEST_F(WindowCostChanges, ThePreviewBoxLeavesTheDesignedControlsWhereTheyAre) {
  // Each rectangle is x, y, width, height inside the parent. The fit is tight: CheckBox2 covers 16
  // to 93 and MaskEdit1 starts at 94. The map orders its keys by pointer, so the checks run in no
  // fixed order, which does not matter as they are independent.
  const std::map<const char*, QRect> designed{{"CheckBox2", {16, 13, 78, 17}}, {"MaskEdit1", {94, 10, 82, 21}},
                                              {"Edit1", {238, 11, 121, 21}},   {"RadioGroup1", {365, 2, 169, 35}},
                                              {"CheckBox3", {16, 37, 77, 17}}, {"MaskEdit2", {94, 34, 82, 21}}};
  auto* preview = Find<QCheckBox>("CheckBoxPreview");
  EXPECT_EQ(preview->text(), "&Preview");
  EXPECT_GE(preview->width(), preview->sizeHint().width()) << "its words whole";
  EXPECT_TRUE(preview->isVisible());
  for (const auto& [name, place] : designed) {
    auto* control = Find<QWidget>(name);
    EXPECT_EQ(control->geometry(), place) << name;
    EXPECT_FALSE(control->geometry().intersects(preview->geometry())) << name;
  }
  EXPECT_TRUE(Find<QWidget>("Panel1")->rect().contains(preview->geometry()));
}

TEST_F(WindowCostChanges, APreviewWritesNothingButReportsTheChanges) {
  Find<QCheckBox>("CheckBoxPreview")->setChecked(true);
  EXPECT_TRUE(Window().OptionsFromControls(ResetMode::General).preview);

  ClickConfirm();

  ASSERT_TRUE(errors_.empty()) << errors_.front().toStdString();
  // Three products still at 5 make 15; a run that wrote its results would make 18.
  EXPECT_EQ(db_->Number("SELECT SUM(AVG_COST) FROM PRODUCT"), 15);
  EXPECT_EQ(db_->Number("SELECT COUNT(*) FROM CARRY_LIST"), 0);
  auto* table = Find<QTableWidget>("CostTable");
  ASSERT_EQ(table->rowCount(), 3);
  // Every word of it says preview: no line, outcome or summary says reset.
  const QStringList info = Lines("Memo1");
  for (const QString& line : info)
    EXPECT_FALSE(line.contains(QStringLiteral("重置OK")) || line.contains(QStringLiteral("重置中")) ||
                 line.startsWith(QStringLiteral("Run ended")))
        << line.toStdString();
  // QStringList::contains compares whole lines, so this one must match exactly, while the last
  // line may go on after the counts.
  EXPECT_TRUE(info.contains(QStringLiteral("P00001 preview OK..6"))) << info.join('\n').toStdString();
  EXPECT_TRUE(info.last().startsWith(QStringLiteral("Preview ended: complete, 3 of 3 products calculated")));
  for (int r = 0; r < table->rowCount(); ++r)
    EXPECT_EQ(table->item(r, CostChangeTab::Outcome)->text(), "preview, not written");
  EXPECT_TRUE(Find<QLabel>("CostSummary")->text().startsWith("preview, nothing written: would reset 3,"))
      << Find<QLabel>("CostSummary")->text().toStdString();
  EXPECT_TRUE(Find<QProgressBar>("ProgressBar1")->format().startsWith("preview: "));
}

// A saved CSV is confirmed in the information log with its path; a later
// run that selects nothing leaves the report in view.
TEST_F(WindowCostChanges, ASavedCsvIsConfirmedAndAnEmptyRunKeepsTheReport) {
  ClickConfirm();
  auto* table = Find<QTableWidget>("CostTable");
  ASSERT_EQ(table->rowCount(), 3);
  const QString path = QString::fromStdString((folder_.Path() / "changes.csv").string());
  ASSERT_TRUE(Window().findChild<CostChangeTab*>()->SaveCsv(path));
  EXPECT_EQ(Lines("Memo1").last(), QStringLiteral("The cost changes were saved to ") + path);
  // No product matches this, so the second run selects nothing. The table pointer stays valid
  // because the window is not made again.
  Find<QLineEdit>("Edit1")->setText(QStringLiteral("NOSUCH"));
  ClickConfirm();
  EXPECT_EQ(table->rowCount(), 3);
  EXPECT_TRUE(Find<QLabel>("CostSummary")->text().startsWith(QStringLiteral("reset 3,")));
}

TEST_F(WindowCostChanges, ASingleProductRunFillsTheChart) {
  Find<QLineEdit>("Edit1")->setText(QStringLiteral("P00001"));

  ClickConfirm();

  ASSERT_TRUE(errors_.empty()) << errors_.front().toStdString();
  auto* chart = Find<ProductCostChart>("ProductCostChart");
  // isVisibleTo stops at the page, so the chart counts as visible even while another tab is in
  // front; isVisible() would be false then.
  EXPECT_TRUE(chart->isVisibleTo(Window().findChild<QWidget*>("TabSheetCostChanges")));
  ASSERT_GE(chart->AverageSeries()->count(), 1);
  EXPECT_DOUBLE_EQ(chart->AverageSeries()->points().back().y(), 6);
  EXPECT_DOUBLE_EQ(chart->QuantitySeries()->points().back().y(), 20);
  EXPECT_EQ(chart->MovesSeries()->count(), 1);
}

TEST_F(WindowCostChanges, EachRunKeepsItsReportAndTheNextStartShowsIt) {
  Find<QCheckBox>("CheckBoxPreview")->setChecked(true);
  ClickConfirm();
  ASSERT_TRUE(errors_.empty()) << errors_.front().toStdString();
  const auto logs = LogsFolder(folder_.Path());
  // A preview keeps a report too. It is loaded back from disk, so the checks below cover what was
  // stored, not what the window holds.
  const auto kept = LastKeptReport(logs);
  ASSERT_TRUE(kept.has_value());
  EXPECT_TRUE(Find<QLabel>("KeptRun")->text().contains(QString::fromStdString(kept->filename().string())));
  const LoadedReport loaded = LoadKeptReport(*kept);
  EXPECT_EQ(loaded.products.size(), 3u);
  EXPECT_EQ(loaded.info.program, "avgcost-reset");
  EXPECT_TRUE(loaded.info.preview);
  EXPECT_EQ(loaded.info.database, db_->Path());
  EXPECT_EQ(loaded.info.ended, "complete, 3 of 3 products walked, 0 failed");

  // From the error log, the failed products at a click.
  QTest::mouseClick(Find<QPushButton>("ShowFailedProducts"), Qt::LeftButton);
  EXPECT_EQ(Find<QTabWidget>("PageControl1")->currentWidget()->objectName(), "TabSheetCostChanges");
  EXPECT_TRUE(Find<QCheckBox>("FailedOnly")->isChecked());

  // No run follows in this window, so its three rows come from the kept report. The widgets must
  // be looked up again, since the earlier ones went with the old window.
  MakeWindow();
  Show();
  auto* table = Find<QTableWidget>("CostTable");
  EXPECT_EQ(table->rowCount(), 3);
  EXPECT_FALSE(Find<QCheckBox>("FailedOnly")->isChecked());
  auto* line = Find<QLabel>("KeptRun");
  // isHidden() asks about the label itself; isVisible() would also depend on its page being the
  // current tab.
  EXPECT_FALSE(line->isHidden());
  EXPECT_TRUE(line->text().contains(QString::fromStdString(loaded.info.started))) << line->text().toStdString();
  EXPECT_TRUE(Find<QLabel>("CostSummary")->text().startsWith("preview"));
}

}  // namespace
}  // namespace avgcost::test
