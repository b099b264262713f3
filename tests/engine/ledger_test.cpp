// A product's movement ledger from a real database: rows, signs, amounts,
// order, the stocktake start and the cost bases.
#include <gtest/gtest.h>

#include "db/result_set.h"
#include "engine/movement_ledger.h"
#include "settings/big5.h"
#include "support/store_history.h"

namespace avgcost {
namespace {

// One ledger row as the test reads it; "null" for a null number.
std::string Describe(const ResultSet& set) {
  auto text = [&](const char* name) { return FromBig5(set.Text(name)); };
  auto number = [&](const char* name) { return set.IsNull(name) ? std::string("null") : text(name); };
  return text("FLAG") + "|" + text("BILL_DATE") + "|" + text("KEYINTIME") + "|" + number("QTY") + "|" + number("AMT");
}

class LedgerTest : public ::testing::Test {
 protected:
  std::vector<std::string> Ledger(const std::string& id, const std::string& stocktake = "", int costTax = 0,
                                  ResetMode mode = ResetMode::General) {
    ResultSet set;
    LoadLedger(db.Conn(), set, ToBig5(id), ToBig5(stocktake), costTax, mode);
    std::vector<std::string> rows;
    for (; !set.Eof(); set.Next()) rows.push_back(Describe(set));
    return rows;
  }

  test::TestDatabase db;
  test::StoreHistory store{db};
};

TEST_F(LedgerTest, OpeningRowAlone) {
  store.Product("P1", 10, 2.5);
  EXPECT_EQ(Ledger("P1"), std::vector<std::string>{"期初|2000/01/01|000000-000000 000|10|25"});
}

TEST_F(LedgerTest, EveryMovementKindSignedAndSummed) {
  store.Product("P1", 10, 2);
  // One purchase document with two lines: 5+1 free at 10, 3 at 12.
  store.Purchase("P1", "2024/05/02", "240502-090000 001", 5, 10, 1);
  store.Purchase("P1", "2024/05/02", "240502-090000 001", 3, 12);
  store.PurchaseReturn("P1", "2024/05/03", "240503-090000 001", 2, 10);
  store.Sale("P1", "2024/05/04", "240504-090000 001", 2, 50);
  store.SaleReturn("P1", "2024/05/05", "240505-090000 001", 1, 25);
  store.Adjustment("P1", "2024/05/06", "240506-090000 001", -3);
  store.Transfer("P1", "2024/05/07", "240507-090000 001", 4, 40, /*in=*/true);
  store.Transfer("P1", "2024/05/08", "240508-090000 001", 1, 10, /*in=*/false);
  store.SaleDetail("X", "P1", "2024/05/09", "240509-090000 001", 2);
  store.SaleDetail("X", "P1", "2024/05/10", "240510-090000 001", 1, /*isReturn=*/true);
  store.AssemblyOutput("P1", "2024/05/11", "240511-090000 001", 6, 66);
  store.AssemblyInput("P1", "2024/05/12", "240512-090000 001", 2);
  EXPECT_EQ(Ledger("P1"), (std::vector<std::string>{
                              "期初|2000/01/01|000000-000000 000|10|20",
                              "進貨|2024/05/02|240502-090000 001|9|86",
                              "進貨退回|2024/05/03|240503-090000 001|-2|-20",
                              "銷貨|2024/05/04|240504-090000 001|-2|50",
                              "銷貨退回|2024/05/05|240505-090000 001|1|25",
                              "調整|2024/05/06|240506-090000 001|-3|0",
                              "撥入|2024/05/07|240507-090000 001|4|40",
                              "撥出|2024/05/08|240508-090000 001|-1|10",
                              "銷售子檔|2024/05/09|240509-090000 001|-2|0",
                              "銷退子檔|2024/05/10|240510-090000 001|1|0",
                              "加工成品|2024/05/11|240511-090000 001|6|66",
                              "加工原料|2024/05/12|240512-090000 001|-2|0",
                          }));
}

TEST_F(LedgerTest, StoreSalesCloseTheirDayAndEarlyMovesPrecedeTheOpening) {
  store.Product("P1", 1, 1);
  store.StoreSaleDetail("P1", "P1", "2024/03/01", 1);
  store.StoreSaleDetail("P1", "P1", "2024/03/01", 2);
  store.StoreSale("P1", "2024/03/01", 4, 40);
  store.Sale("P1", "2024/03/01", "240301-235959 999", 1, 9);
  store.Purchase("P1", "1999/12/31", "991231-090000 001", 1, 1);
  EXPECT_EQ(Ledger("P1"), (std::vector<std::string>{
                              "進貨|1999/12/31|991231-090000 001|1|1",
                              "期初|2000/01/01|000000-000000 000|1|1",
                              "銷貨|2024/03/01|240301-235959 999|-1|9",
                              "銷門二|2024/03/01|999999-000000 000|-3|0",
                              "銷門市|2024/03/01|999999-000000 000|-4|40",
                          }));
}

TEST_F(LedgerTest, StocktakeReplacesTheOpeningAndCutsEarlierDays) {
  store.Product("P1", 100, 1);
  store.StocktakeLine("P1", "2024/06/30", "240630-100000 001", 7, 3);
  store.StocktakeLine("P1", "2024/06/30", "240630-100000 001", 1, 3);
  // An adjustment of the count's day is read as a count of nothing: its
  // quantity does not move the stock.
  store.Adjustment("P1", "2024/06/30", "240630-110000 001", 5);
  store.Sale("P1", "2024/06/30", "240630-120000 001", 1, 10);
  store.Sale("P1", "2024/07/01", "240701-120000 001", 2, 20);
  EXPECT_EQ(Ledger("P1", "2024/06/30"), (std::vector<std::string>{
                                            "調整|2024/06/30|240630-100000 001|8|24",
                                            "調整|2024/06/30|240630-110000 001|0|0",
                                            "銷貨|2024/07/01|240701-120000 001|-2|20",
                                        }));
  EXPECT_TRUE(Ledger("NONE", "2024/06/30").empty());
}

TEST_F(LedgerTest, CostBasisAndModeValuePurchasesOnly) {
  store.Product("P1", 0, 0);
  db.Insert("INSTORAGE_SUB", {{"PROD_ID", "P1"},
                              {"BILL_DATE", "2024/01/02"},
                              {"KEYINTIME", "K1"},
                              {"FLAG", "進貨"},
                              {"QTY", 4.0},
                              {"GIVE_QTY", 0.0},
                              {"NET_COST", 10.0},
                              {"STD_COST", 8.0},
                              {"ADD_COST", 0.5}});
  db.Insert("INSTORAGEBK_SUB", {{"PROD_ID", "P1"},
                                {"BILL_DATE", "2024/01/03"},
                                {"KEYINTIME", "K2"},
                                {"FLAG", "進貨退回"},
                                {"QTY", 1.0},
                                {"GIVE_QTY", 0.0},
                                {"NET_COST", 10.0},
                                {"STD_COST", 8.0},
                                {"ADD_COST", 0.5}});
  struct Case {
    int costTax;
    ResetMode mode;
    const char* purchaseAmt;
    const char* returnAmt;
  } cases[] = {{0, ResetMode::General, "40", "-10"},
               {1, ResetMode::General, "32", "-8"},
               {0, ResetMode::AddCost, "42", "-10.5"},
               {1, ResetMode::AddCost, "34", "-8.5"}};
  for (const auto& c : cases) {
    auto rows = Ledger("P1", "", c.costTax, c.mode);
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_EQ(rows[1], std::string("進貨|2024/01/02|K1|4|") + c.purchaseAmt) << c.costTax;
    EXPECT_EQ(rows[2], std::string("進貨退回|2024/01/03|K2|-1|") + c.returnAmt) << c.costTax;
  }
}

TEST_F(LedgerTest, NullsAreNotReplaced) {
  db.Insert("PRODUCT", {{"PROD_ID", "P1"}, {"STOCK_QTY", "Y"}, {"BEFORE_QTY", std::nullopt}, {"FIRST_COST", 1.0}});
  db.Insert("INSTORAGE_SUB", {{"PROD_ID", "P1"},
                              {"BILL_DATE", "2024/01/02"},
                              {"KEYINTIME", "K1"},
                              {"FLAG", "進貨"},
                              {"QTY", 4.0},
                              {"GIVE_QTY", std::nullopt},
                              {"NET_COST", 10.0}});
  db.Insert("INSTORAGE_SUB", {{"PROD_ID", "P1"},
                              {"BILL_DATE", "2024/01/02"},
                              {"KEYINTIME", "K1"},
                              {"FLAG", "進貨"},
                              {"QTY", 1.0},
                              {"GIVE_QTY", 1.0},
                              {"NET_COST", 10.0}});
  EXPECT_EQ(Ledger("P1"),
            (std::vector<std::string>{"期初|2000/01/01|000000-000000 000|null|null", "進貨|2024/01/02|K1|2|50"}));
}

TEST(LedgerStatement, OnlyKnownCostBasesBuildOne) {
  EXPECT_THROW(BuildLedgerStatement(2, ResetMode::General, false), std::invalid_argument);
  auto lines = BuildLedgerStatement(0, ResetMode::General, true);
  EXPECT_EQ(lines.back(), " order by 2,3,1");
  EXPECT_EQ(std::count(lines.begin(), lines.end(), " UNION ALL "), 13);
}

}  // namespace
}  // namespace avgcost
