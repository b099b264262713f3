// The cost change page on its own, fed by real runs on an embedded database.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <QHeaderView>
#include <QLabel>
#include <QLineSeries>
#include <QScatterSeries>
#include <QTableWidget>
#include <sstream>

#include "app/cost_change_tab.h"
#include "app/product_cost_chart.h"
#include "app/run_records.h"
#include "engine/reset_run.h"
#include "support/temp_dir.h"
#include "support/test_database.h"
#include "window_fixture.h"

namespace avgcost::test {
namespace {

// Seeds a small embedded database, runs the real cost reset on it and checks what the page then
// shows, saves, draws and logs. Each fixture test starts from the same four products; a run fills
// a RunRecords object, whose report and trace are handed to the page through ShowRun. The product
// id passed along decides whether a chart is drawn or only the table. The last test needs no
// fixture and reads the log retention setting from the environment.
class CostChangeTabTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Three products from 5 to 6 on 20 pieces, one from 5 to 2 on 4.
    for (const char* id : {"P00000", "P00001", "P00002"}) {
      // Opening stock of 10 at 5 and the receipt of 10 at 7 below average to (50 + 70) / 20 = 6.
      db_.Exec(std::string("INSERT INTO PRODUCT (PROD_ID, STOCK_QTY, BEFORE_QTY, FIRST_COST) VALUES ('") + id +
               "', 'Y', 10, 5)");
      db_.Exec(std::string("INSERT INTO INSTORAGE_SUB (PROD_ID, BILL_DATE, KEYINTIME, FLAG, QTY, GIVE_QTY, NET_COST, "
                           "STD_COST, AMT) VALUES ('") +
               id + "', '2024/01/02', '240102-090000 001', '進貨', 10, 0, 7, 7, 70)");
    }
    // Here 2 at 1 and 2 at 3 give (2 + 6) / 4 = 2, so one product's cost falls while the others
    // rise.
    db_.Exec("INSERT INTO PRODUCT (PROD_ID, STOCK_QTY, BEFORE_QTY, FIRST_COST) VALUES ('Q', 'Y', 2, 1)");
    db_.Exec(
        "INSERT INTO INSTORAGE_SUB (PROD_ID, BILL_DATE, KEYINTIME, FLAG, QTY, GIVE_QTY, NET_COST, STD_COST, "
        "AMT) VALUES ('Q', '2024/01/05', '240105-090000 001', '進貨', 2, 0, 3, 3, 6)");
    // Gives every product the same old average, so the value changes are (6 - 5) * 20 = 20.00 and
    // (2 - 5) * 4 = -12.00.
    db_.Exec("UPDATE PRODUCT SET AVG_COST = 5");
  }

  // An empty product id resets all four products. The records come back on the heap because the
  // run reports into them through the observer, and the tests read them after the run is gone.
  std::unique_ptr<RunRecords> Run(const std::string& product = {}) {
    ResetOptions options;
    options.specifiedDateOn = false;
    options.productId = product;
    auto records = std::make_unique<RunRecords>(LogsFolder(folder_.Path()), options);
    // The clock is pinned to a day after both receipts, so the result doesn't depend on when the
    // test runs.
    ResetRun run(db_.Conn(), records->Observer(), 0, [] { return CalendarDate{2024, 3, 1}; });
    run.Run(options);
    return records;
  }

  // Reads the cells from the top row down, so the list reflects the current sort order. Every row
  // must have an item in the column, since a missing one would be a null pointer.
  QStringList Column(int column) {
    QStringList texts;
    for (int r = 0; r < tab_.Table()->rowCount(); ++r) texts << tab_.Table()->item(r, column)->text();
    return texts;
  }

  TestDatabase db_;
  TempDir folder_;
  CostChangeTab tab_;
};

TEST_F(CostChangeTabTest, ShowsTheReportLargestChangeFirstAndSortsByAnyColumn) {
  auto records = Run();
  tab_.ShowRun(records->Report(), records->Trace(), QString(), false);

  ASSERT_EQ(tab_.Table()->rowCount(), 4);
  EXPECT_EQ(Column(CostChangeTab::Product), (QStringList{"P00000", "P00001", "P00002", "Q"}));
  EXPECT_EQ(Column(CostChangeTab::NewAvg), (QStringList{"6.000", "6.000", "6.000", "2.000"}));
  EXPECT_EQ(Column(CostChangeTab::ValueChange), (QStringList{"20.00", "20.00", "20.00", "-12.00"}));
  EXPECT_TRUE(tab_.SummaryLabel()->text().contains("reset 4, failed 0"));
  EXPECT_FALSE(tab_.Chart()->isVisibleTo(&tab_));

  tab_.Table()->sortByColumn(CostChangeTab::Difference, Qt::AscendingOrder);
  // Q's difference is -3 and the others tie at 1; the tied rows are expected in product order.
  EXPECT_EQ(Column(CostChangeTab::Product), (QStringList{"Q", "P00000", "P00001", "P00002"}));
  tab_.Table()->sortByColumn(CostChangeTab::Product, Qt::DescendingOrder);
  EXPECT_EQ(Column(CostChangeTab::Product).front(), "Q");
  // Numbers sort as numbers, not as text.
  tab_.Table()->sortByColumn(CostChangeTab::ValueChange, Qt::DescendingOrder);
  EXPECT_EQ(Column(CostChangeTab::ValueChange), (QStringList{"20.00", "20.00", "20.00", "-12.00"}));
}

TEST_F(CostChangeTabTest, SavesTheShownReportAsCsv) {
  auto records = Run();
  tab_.ShowRun(records->Report(), records->Trace(), QString(), false);
  // The name isn't ASCII, so the path must survive the trip through QString too.
  const auto file = folder_.Path() / "成本.csv";

  ASSERT_TRUE(tab_.SaveCsv(QString::fromStdString(file.string()))) << tab_.Error().toStdString();

  std::ostringstream expected;
  records->Report().WriteCsv(expected);
  EXPECT_EQ(ReadBytes(file), expected.str());
  EXPECT_TRUE(ReadBytes(file).starts_with("\xEF\xBB\xBF"));
  // A folder that doesn't exist makes the save fail with a message; it isn't created on the way.
  EXPECT_FALSE(tab_.SaveCsv(QString::fromStdString((folder_.Path() / "missing" / "x.csv").string())));
  EXPECT_FALSE(tab_.Error().isEmpty());
}

// The saved CSV never replaces the database, and a FIFO in its place is
// refused at once rather than waited for.
TEST_F(CostChangeTabTest, SavingRefusesTheDatabaseAndAFifo) {
  auto records = Run();
  tab_.ShowRun(records->Report(), records->Trace(), QString(), false);
  tab_.SetDatabaseFile(db_.Path());
  const auto size = std::filesystem::file_size(db_.Path());
  const auto fifo = folder_.Path() / "fifo.csv";
  // Opening a FIFO for writing normally blocks until a reader comes, and none does here, so a save
  // that tried it would hang the test.
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  for (const auto& [file, says] : std::vector<std::pair<std::string, QString>>{{db_.Path(), "is the database itself"},
                                                                               {fifo.string(), "is a FIFO"}}) {
    EXPECT_FALSE(tab_.SaveCsv(QString::fromStdString(file)));
    EXPECT_TRUE(tab_.Error().contains(says)) << tab_.Error().toStdString();
  }
  EXPECT_EQ(std::filesystem::file_size(db_.Path()), size);
  EXPECT_EQ(db_.Text("SELECT COUNT(*) FROM PRODUCT"), "4");
}

TEST_F(CostChangeTabTest, ASingleProductRunIsDrawn) {
  auto records = Run("Q");
  // The checks below take the last point of each series, which needs at least one.
  ASSERT_FALSE(records->Trace().empty());
  tab_.ShowRun(records->Report(), records->Trace(), QStringLiteral("Q"), false);

  ProductCostChart* chart = tab_.Chart();
  EXPECT_TRUE(chart->isVisibleTo(&tab_));
  EXPECT_EQ(chart->AverageSeries()->count(), static_cast<int>(records->Trace().size()));
  EXPECT_DOUBLE_EQ(chart->AverageSeries()->points().back().y(), 2);
  EXPECT_DOUBLE_EQ(chart->QuantitySeries()->points().back().y(), 4);
  EXPECT_GE(chart->MovesSeries()->count(), 1);

  // The next full run takes the chart away.
  auto full = Run();
  tab_.ShowRun(full->Report(), full->Trace(), QString(), false);
  EXPECT_FALSE(chart->isVisibleTo(&tab_));
  EXPECT_EQ(chart->AverageSeries()->count(), 0);
}

TEST_F(CostChangeTabTest, TheRunIsAppendedToTheDaysLogFile) {
  std::filesystem::path file;
  {
    // The inner scope destroys the records before the file is read; only the path outlives them.
    auto records = Run();
    file = records->LogFile().Path();
    records->Failed("the database went away");
  }
  ASSERT_EQ(file.parent_path(), LogsFolder(folder_.Path()));
  const std::string text = ReadBytes(file);
  EXPECT_NE(text.find("avgcost-reset"), std::string::npos);
  EXPECT_NE(text.find("P00000"), std::string::npos);
  EXPECT_NE(text.find("the database went away"), std::string::npos);
}

TEST(LogKeepDays, DefaultAndOverride) {
  // The environment belongs to the whole process, so the variable is cleared before the default is
  // checked and again at the end for later tests.
  qunsetenv(kLogKeepDaysVariable);
  EXPECT_EQ(LogKeepDaysFromEnvironment(), 30);
  qputenv(kLogKeepDaysVariable, "7");
  EXPECT_EQ(LogKeepDaysFromEnvironment(), 7);
  // Text that isn't a number falls back to the default of 30.
  qputenv(kLogKeepDaysVariable, "a week");
  EXPECT_EQ(LogKeepDaysFromEnvironment(), 30);
  qunsetenv(kLogKeepDaysVariable);
}

}  // namespace
}  // namespace avgcost::test
