// What the running average writes: daily averages, the averages before and
// after on purchase and assembly lines, the trace line.
#include "engine_fixture.h"

namespace avgcost {
namespace {

class CostStepsTest : public test::EngineTest {};

TEST_F(CostStepsTest, DailyAverageAndPurchaseLineAverages) {
  store.Product("P1", 10, 12);
  store.Purchase("P1", "2024/01/05", "K1", 10, 18);                      // 10@12 + 10@18 -> 15
  store.Purchase("P1", "2024/01/05", "K2", 10, 21);                      // 20@15 + 10@21 -> 17
  store.PurchaseReturn("P1", "2024/01/06", "K3", 5, 17);                 // stays 17
  store.Sale("P1", "2024/01/07", "K4", 40, 1000);                        // -15 on hand
  store.Purchase("P1", "2024/01/08", "K5", 5, 30);                       // still negative: 17
  store.AssemblyOutput("P1", "2024/01/09", "K6", 20, 400);               // -10 -> 10: own cost 20
  Run(Full());
  auto days = db.Rows("SELECT CHG_DATE, AVG_COST FROM TEMP_DAYAVG WHERE PROD_ID = 'P1' ORDER BY CHG_DATE");
  ASSERT_EQ(days.size(), 4u);
  EXPECT_EQ(days[0][0].AsText(), "2024/01/05");
  EXPECT_DOUBLE_EQ(days[0][1].number, 17);  // after the later of the day's two purchases
  EXPECT_DOUBLE_EQ(days[1][1].number, 17);
  EXPECT_DOUBLE_EQ(days[2][1].number, 17);
  EXPECT_DOUBLE_EQ(days[3][1].number, 20);
  auto lines = db.Rows("SELECT KEYINTIME, O_AVG, N_AVG FROM INSTORAGE_SUB ORDER BY KEYINTIME");
  EXPECT_DOUBLE_EQ(lines[0][1].number, 12);
  EXPECT_DOUBLE_EQ(lines[0][2].number, 15);
  EXPECT_DOUBLE_EQ(lines[1][1].number, 15);
  EXPECT_DOUBLE_EQ(lines[1][2].number, 17);
  EXPECT_DOUBLE_EQ(lines[2][1].number, 17);  // negative stock: still written
  EXPECT_DOUBLE_EQ(lines[2][2].number, 17);
  auto ret = db.Rows("SELECT N_AVG FROM INSTORAGEBK_SUB");
  EXPECT_DOUBLE_EQ(ret[0][0].number, 17);
  auto asm_ = db.Rows("SELECT O_AVG, N_AVG FROM ASMPROD_TARSUB");
  EXPECT_DOUBLE_EQ(asm_[0][0].number, 17);
  EXPECT_DOUBLE_EQ(asm_[0][1].number, 20);
  EXPECT_DOUBLE_EQ(Avg("P1"), 20);
}

TEST_F(CostStepsTest, WrittenValuesAreRoundedButTheWalkIsNot) {
  store.Product("P1", 0, 0);
  store.Purchase("P1", "2024/01/05", "K1", 30, 100.0 / 30);  // amount 100
  store.Purchase("P1", "2024/01/06", "K2", 30, 0);           // free: 100 / 60
  Run(Full());
  auto lines = db.Rows("SELECT O_AVG, N_AVG FROM INSTORAGE_SUB ORDER BY KEYINTIME");
  EXPECT_DOUBLE_EQ(lines[0][1].number, 3.333);
  EXPECT_DOUBLE_EQ(lines[1][0].number, 3.333);
  EXPECT_DOUBLE_EQ(lines[1][1].number, 1.667);  // 100/60, not 99.99/60
}

TEST_F(CostStepsTest, ProductWithoutPurchasesKeepsItsFirstCost) {
  store.Product("P1", 10, 2.3456);
  store.Sale("P1", "2024/01/07", "K4", 4, 100);
  Run(Full());
  EXPECT_DOUBLE_EQ(Avg("P1"), 2.346);
  EXPECT_EQ(db.Text("SELECT COUNT(*) FROM TEMP_DAYAVG"), "0");
}

TEST_F(CostStepsTest, TraceOnlyForSingleProductGeneralRunsAndPurchaseRows) {
  store.Product("P1", 50, 12.3);
  store.Purchase("P1", "2006/03/01", "K1", 50, 12.39);  // amount 619.5
  store.PurchaseReturn("P1", "2006/03/02", "K2", 10, 12.345);
  store.AssemblyOutput("P1", "2006/03/03", "K3", 10, 123.45);
  Run(Single("P1"));
  ASSERT_EQ(observer.info.size(), 8u);
  EXPECT_EQ(observer.info[1], "進2006/03/01__tm__1234.5__ts__100__O$12.3__N$12.345");
  EXPECT_EQ(observer.info[2].rfind("進2006/03/02__tm__", 0), 0u);
  EXPECT_EQ(observer.info[3], "P1重置OK..12.345");

  observer.info.clear();
  Run(Single("P1", ResetMode::AddCost));
  EXPECT_EQ(observer.info[1], "P1重置OK..12.345");
  observer.info.clear();
  Run(Full());
  EXPECT_EQ(observer.info[1], "P1重置OK..12.345");
}

TEST_F(CostStepsTest, StocktakeStartsFromTheCountAndItsCost) {
  store.Product("P1", 100, 1);
  store.StocktakeDocument("2024/06/30");
  store.StocktakeLine("P1", "2024/06/30", "K0", 10, 4);
  store.Purchase("P1", "2024/06/30", "K1", 100, 100);  // the count's day: not in the ledger
  store.Purchase("P1", "2024/07/01", "K2", 10, 6);      // 10@4 + 10@6 -> 5
  store.Product("P2", 5, 7);                            // no count: quantity 0, first cost
  store.Purchase("P2", "2024/07/01", "K3", 10, 9);      // 0@7 + 10@9 -> 9
  store.Product("P3", 5, 7);                            // nothing after the date: skipped
  ResetOptions o = Full();
  o.stocktakeOn = true;
  o.stocktakeText = "2024/06/30";
  Run(o);
  EXPECT_DOUBLE_EQ(Avg("P1"), 5);
  EXPECT_DOUBLE_EQ(Avg("P2"), 9);
  EXPECT_TRUE(db.Scalar("SELECT AVG_COST FROM PRODUCT WHERE PROD_ID = 'P3'").IsNull());
  EXPECT_EQ(observer.info, (std::vector<std::string>{"P1重置中..", "P1重置OK..5", "P2重置中..", "P2重置OK..9",
                                                     "P3重置中..", "STEP6..ok", "成本重置完成...!", "STEP7..ok",
                                                     "STEP8..ok"}));
}

TEST_F(CostStepsTest, NullStocktakeCostFailsTheProduct) {
  store.Product("P1", 1, 1);
  store.StocktakeDocument("2024/06/30");
  db.Insert("CHGQTY_SUB", {{"MASTERBILLID", "ST"}, {"PROD_ID", "P1"}, {"BILL_DATE", "2024/06/30"},
                           {"KEYINTIME", "K0"}, {"NOW_QTY", 3.0}, {"AVG_COST", std::nullopt}});
  ResetOptions o = Full();
  o.stocktakeOn = true;
  o.stocktakeText = "2024/06/30";
  Run(o);
  ASSERT_EQ(observer.errors.size(), 1u);
  EXPECT_EQ(observer.errors[0], "P1.............調整,2024/06/30,數量:3,金額:");
}

}  // namespace
}  // namespace avgcost
