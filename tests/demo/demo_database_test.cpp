// The demo generator against real embedded databases: what it makes is
// what a store's history looks like to a reset, a full reset gets through
// it without a product error, and the same seed makes the same database.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <regex>
#include <string>
#include <vector>

#include "db/connection.h"
#include "db/result_set.h"
#include "demo/demo_database.h"
#include "engine/movement_ledger.h"
#include "engine/product_selection.h"
#include "engine/reset_run.h"
#include "settings/big5.h"
#include "support/temp_dir.h"
#include "support/test_database.h"

namespace avgcost::demo {
namespace {

const char* const kMovementTables[] = {"INSTORAGE_SUB", "INSTORAGEBK_SUB", "SAL_SUB",       "SALBK_SUB",  "SAL_SUB_DET",
                                       "SALBK_SUB_DET", "POS_SUB",         "POS_SUB_DET",   "CHGQTY_SUB", "TRNIN_SUB",
                                       "TRNOUT_SUB",    "ASMPROD_TARSUB",  "ASMPROD_SRCSUB"};

DemoOptions Small(std::uint64_t seed = 7) {
  DemoOptions options;
  options.products = 40;
  options.days = 60;
  options.seed = seed;
  return options;
}

using test::AllRows;
using test::EmbeddedSettings;

double Number(Connection& connection, const std::string& sqlUtf8) {
  return AllRows(connection, sqlUtf8).at(0).at(0).AsNumber(sqlUtf8);
}

// Every row of every table the generator fills, as text, in a fixed order.
std::vector<std::string> Contents(const std::string& path) {
  Connection connection(EmbeddedSettings(path));
  std::vector<std::string> lines;
  std::vector<std::string> tables(std::begin(kMovementTables), std::end(kMovementTables));
  tables.emplace_back("PRODUCT");
  tables.emplace_back("CHGQTY_MASTER");
  for (const auto& table : tables) {
    std::vector<std::string> rows;
    for (auto& row : AllRows(connection, "SELECT * FROM " + table)) {
      std::string line = table;
      for (const Value& v : row) line += "|" + (v.IsNull() ? std::string("<null>") : v.AsText().Bytes());
      rows.push_back(line);
    }
    std::sort(rows.begin(), rows.end());
    lines.insert(lines.end(), rows.begin(), rows.end());
  }
  return lines;
}

// The demo database of the small options, made once for the whole program:
// the tests only read it, or run on a copy of it.
struct SharedDemo {
  static const SharedDemo& Get() {
    static const SharedDemo demo;
    return demo;
  }
  // A copy of the database in `dir`, for a test that writes.
  std::string CopyInto(const test::TempDir& dir) const {
    std::string copy = (dir / "demo.fdb").string();
    std::filesystem::copy_file(path, copy);
    return copy;
  }

  test::TempDir dir;
  std::string path = (dir / "demo.fdb").string();
  DemoSummary made = CreateDemoDatabase(path, Small());
};

class Collector : public RunObserver {
 public:
  void InfoLine(const std::string& line) override {
    if (line.find("重置OK..") != std::string::npos) ++productsReset;
  }
  void ErrorLine(const std::string& line, const std::string& cause) override {
    errors.push_back(line + " (" + cause + ")");
  }
  std::size_t productsReset = 0;
  std::vector<std::string> errors;
};

class DemoFullReset : public ::testing::TestWithParam<ResetMode> {};

TEST_P(DemoFullReset, ResetsEveryStockedProductWithoutAnError) {
  test::TempDir dir;
  const std::string path = SharedDemo::Get().CopyInto(dir);
  const DemoSummary& made = SharedDemo::Get().made;

  Connection connection(EmbeddedSettings(path));
  Collector observer;
  ResetRun run(connection, observer, 0, [] { return CalendarDate{2026, 12, 1}; });
  ResetOptions options;
  options.specifiedDateOn = false;
  options.historyOn = true;
  options.mode = GetParam();
  const RunSummary summary = run.Run(options);

  EXPECT_EQ(summary.productsFailed, 0u) << (observer.errors.empty() ? "" : observer.errors.front());
  EXPECT_EQ(summary.products, made.stockedProducts);
  EXPECT_EQ(summary.productsDone, made.stockedProducts);
  EXPECT_EQ(observer.productsReset, made.stockedProducts);
  EXPECT_GT(summary.ledgerRows, made.stockedProducts * 20);
  // A full run records itself, and the costs reached the movement lines.
  EXPECT_EQ(Number(connection, "SELECT COUNT(*) FROM CARRY_LIST"), 1);
  EXPECT_GT(Number(connection, "SELECT COUNT(*) FROM INSTORAGE_SUB WHERE N_AVG IS NOT NULL"), 0);
  EXPECT_GT(Number(connection, "SELECT COUNT(*) FROM TEMP_DAYAVG"), 0);
}

INSTANTIATE_TEST_SUITE_P(BothModes, DemoFullReset, ::testing::Values(ResetMode::General, ResetMode::AddCost),
                         [](const auto& info) { return info.param == ResetMode::General ? "General" : "AddCost"; });

TEST(DemoDatabase, HoldsEveryKindOfMovementAStoreMakes) {
  const DemoSummary& made = SharedDemo::Get().made;
  Connection connection(EmbeddedSettings(SharedDemo::Get().path));

  double lines = 0;
  for (const char* table : kMovementTables) {
    const double rows = Number(connection, std::string("SELECT COUNT(*) FROM ") + table);
    EXPECT_GT(rows, 0) << table;
    lines += rows;
  }
  EXPECT_EQ(lines, made.movementLines);
  EXPECT_NEAR(lines / made.products, kLinesPerProduct, kLinesPerProduct * 0.2);
  EXPECT_EQ(Number(connection, "SELECT COUNT(*) FROM PRODUCT"), made.products);
  // Filled without forced writes, handed over with them, as a store's is.
  EXPECT_EQ(Number(connection, "SELECT MON$FORCED_WRITES FROM MON$DATABASE"), 1);

  // What the reset's special cases are made of.
  EXPECT_GT(Number(connection, "SELECT COUNT(*) FROM PRODUCT WHERE STOCK_QTY = 'N'"), 0);
  EXPECT_GT(Number(connection, "SELECT COUNT(*) FROM INSTORAGE_SUB WHERE GIVE_QTY > 0"), 0);
  EXPECT_GT(Number(connection, "SELECT COUNT(*) FROM INSTORAGE_SUB WHERE ADD_COST IS NULL"), 0);
  EXPECT_GT(
      Number(connection, "SELECT COUNT(*) FROM INSTORAGE_SUB WHERE STD_COST = 0 AND AMT <> 0 AND BILL_KIND = '一般'"),
      0);
  EXPECT_GT(Number(connection, "SELECT COUNT(*) FROM INSTORAGE_SUB WHERE BILL_KIND <> '一般'"), 0);
  EXPECT_EQ(Number(connection, "SELECT COUNT(*) FROM INSTORAGE_SUB WHERE FLAG <> '進貨'"), 0);
  EXPECT_EQ(Number(connection, "SELECT COUNT(*) FROM INSTORAGEBK_SUB WHERE FLAG <> '進貨退回'"), 0);
  EXPECT_EQ(Number(connection, "SELECT COUNT(*) FROM SAL_SUB WHERE FLAG <> '銷貨'"), 0);
  EXPECT_EQ(Number(connection, "SELECT COUNT(*) FROM SALBK_SUB WHERE FLAG <> '銷貨退回'"), 0);
  EXPECT_EQ(Number(connection, "SELECT COUNT(*) FROM SAL_SUB_DET WHERE FLAG <> '銷售子檔'"), 0);
  EXPECT_EQ(Number(connection, "SELECT COUNT(*) FROM SALBK_SUB_DET WHERE FLAG <> '銷退子檔'"), 0);
  EXPECT_EQ(Number(connection, "SELECT COUNT(*) FROM POS_SUB WHERE FLAG IS NOT NULL"), 0);
  EXPECT_EQ(Number(connection, "SELECT COUNT(*) FROM CHGQTY_SUB WHERE MASTERBILLID = ''"), 0);
  // A stocktake counts every stocked product on one day.
  EXPECT_GT(Number(connection,
                   "SELECT COUNT(*) FROM CHGQTY_MASTER M WHERE (SELECT COUNT(*) FROM CHGQTY_SUB S WHERE "
                   "S.MASTERBILLID = M.MASTERBILLID) = (SELECT COUNT(*) FROM PRODUCT WHERE STOCK_QTY = 'Y')"),
            0);
  // The stock triggers are back on and fired for none of the history.
  EXPECT_EQ(Number(connection, "SELECT COUNT(*) FROM RDB$TRIGGERS WHERE RDB$TRIGGER_INACTIVE = 1"), 0);
  EXPECT_EQ(Number(connection, "SELECT SUM(HITS) FROM TRIGGER_HITS"), 0);

  // Document keys have the suite's shape, one document each.
  const std::regex shape(R"(\d{6}-\d{6} \d{3})");
  for (auto& row : AllRows(connection,
                           "SELECT KEYINTIME, COUNT(DISTINCT MASTERBILLID) FROM (SELECT KEYINTIME, MASTERBILLID FROM "
                           "INSTORAGE_SUB UNION ALL SELECT KEYINTIME, MASTERBILLID FROM SAL_SUB UNION ALL SELECT "
                           "KEYINTIME, MASTERBILLID FROM CHGQTY_SUB UNION ALL SELECT KEYINTIME, MASTERBILLID FROM "
                           "TRNOUT_SUB UNION ALL SELECT KEYINTIME, MASTERBILLID FROM ASMPROD_TARSUB) GROUP BY 1")) {
    EXPECT_TRUE(std::regex_match(row[0].AsText().Bytes(), shape)) << row[0].AsText().Bytes();
    EXPECT_EQ(row[1].AsNumber("count"), 1) << row[0].AsText().Bytes();
  }

  // Sales run ahead of purchases now and then: some product's stock, as
  // its ledger adds up, goes below zero.
  ResultSet products, ledger;
  ResetOptions all;
  all.specifiedDateOn = false;
  SelectProducts(connection, products, all, {});
  std::size_t negative = 0;
  for (; !products.Eof(); products.Next()) {
    LoadLedger(connection, ledger, products.Text("PROD_ID"), {}, 0, ResetMode::General);
    double stock = 0;
    bool wentNegative = false;
    for (; !ledger.Eof(); ledger.Next()) {
      stock += ledger.Number("QTY");
      wentNegative = wentNegative || stock < 0;
    }
    negative += wentNegative;
  }
  EXPECT_GT(negative, 0u);
}

TEST(DemoDatabase, SameSeedMakesTheSameDatabase) {
  test::TempDir dir;
  const std::string second = (dir / "second.fdb").string(), other = (dir / "other.fdb").string();
  CreateDemoDatabase(second, Small(7));
  CreateDemoDatabase(other, Small(8));
  const auto contents = Contents(SharedDemo::Get().path);  // made with seed 7
  EXPECT_GT(contents.size(), 1000u);
  EXPECT_TRUE(contents == Contents(second));
  EXPECT_FALSE(contents == Contents(other));
}

TEST(DemoDatabase, RefusesAnExistingFile) {
  test::TempDir dir;
  const std::string path = (dir / "taken.fdb").string();
  {
    std::ofstream out(path);
    out << "somebody's file";
  }
  EXPECT_THROW(CreateDemoDatabase(path, Small()), DemoError);
  std::ifstream in(path);
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "somebody's file");
}

}  // namespace
}  // namespace avgcost::demo
