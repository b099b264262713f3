// The moving average's update rule, flag classes and trace line.
#include <gtest/gtest.h>

#include "engine/cost_steps.h"
#include "engine/running_cost.h"
#include "settings/big5.h"

namespace avgcost {
namespace {

// Pins the arithmetic of RunningCost, the sorting of Big5 flag bytes into a RowClass and the exact
// text of TraceLine, all without a database. The tests drive a cost in one order: Start gives the
// average, Close the quantity, and Apply takes a row. Apply moves the average and returns the
// step, but the quantity stays until the next Close.
struct UpdateCase {
  const char* what;
  double qty, avg;        // state before the row
  double rowQty, rowAmt;  // the purchase or assembly row
  double expectedAvg;
};

TEST(RunningCost, UpdateRule) {
  // The blend row gives (10 * 12 + 160) / 20 = 14. The return worth more than the stock would
  // leave 150 - 200 = -50 on 5 pieces, so the average stays 15.
  const UpdateCase cases[] = {
      {"first purchase onto zero stock", 0, 10, 20, 300, 15},
      {"amount 0 onto zero stock", 0, 10, 5, 0, 0},
      {"free goods lower the average", 10, 12, 2, 0, 10},
      {"blend", 10, 12, 10, 160, 14},
      {"negative stock ending above 0 takes the row's own cost", -5, 10, 20, 300, 15},
      {"negative stock ending exactly at 0", -20, 10, 20, 300, 15},
      {"negative stock staying negative", -30, 10, 20, 300, 10},
      {"return that empties the stock", 20, 15, -20, -300, 15},
      {"return worth more than the stock", 10, 15, -5, -200, 15},
      {"return leaving stock", 20, 15, -10, -100, 20},
      {"zero quantity, positive amount on zero stock", 0, 7, 0, 50, 7},
      {"negative stock, row back to 0 with no value", -5, 10, 5, 0, 0},
  };
  for (const auto& c : cases) {
    RunningCost cost;
    cost.Start(c.avg);
    cost.Close(c.qty);
    AverageStep step = cost.Apply(c.rowQty, c.rowAmt);
    EXPECT_DOUBLE_EQ(cost.Avg(), c.expectedAvg) << c.what;
    EXPECT_DOUBLE_EQ(step.previousAvg, c.avg) << c.what;
    EXPECT_DOUBLE_EQ(step.newQty, c.qty + c.rowQty) << c.what;
    EXPECT_DOUBLE_EQ(cost.Qty(), c.qty) << c.what << ": the quantity moves in Close";
  }
}

TEST(RunningCost, AverageIsNeverRoundedInPlace) {
  RunningCost cost;
  cost.Start(0);
  cost.Apply(30, 100);
  cost.Close(30);
  EXPECT_DOUBLE_EQ(cost.Avg(), 100.0 / 30);
  AverageStep step = cost.Apply(30, 100);
  // An average rounded to 3.333 would give 199.99 here instead of 200.
  EXPECT_DOUBLE_EQ(step.newAmount, 30 * (100.0 / 30) + 100);
}

TEST(ClassifyFlag, LeadingBytesDecide) {
  // The return flag begins with the purchase flag's own bytes, so the longer one has to win.
  struct Case {
    std::string flag;
    RowClass expected;
  } cases[] = {
      {"進貨", RowClass::Purchase},
      {"進貨  ", RowClass::Purchase},
      {"進貨退回", RowClass::PurchaseReturn},
      {"進貨退回X", RowClass::PurchaseReturn},
      {"加工成品", RowClass::AssemblyOutput},
      {"加工", RowClass::Other},
      {"進", RowClass::Other},
      {"銷貨", RowClass::Other},
      {"期初", RowClass::Other},
      {"", RowClass::Other},
  };
  for (const auto& c : cases) EXPECT_EQ(ClassifyFlag(ToBig5(c.flag)), c.expected) << c.flag;
  // The null mark outweighs text that would otherwise match.
  EXPECT_EQ(ClassifyFlag(ToBig5("進貨"), /*isNull=*/true), RowClass::Other);
  EXPECT_EQ(ClassifyFlag(Big5Text("進貨")), RowClass::Other) << "UTF-8 bytes are not the stored Big5";
}

TEST(TraceLine, WorkedExample) {
  RunningCost cost;
  cost.Start(12.3);
  cost.Close(50);
  // 50 * 12.3 + 619.5 = 1234.5, and over 100 pieces that is 12.345.
  AverageStep step = cost.Apply(50, 619.5);
  EXPECT_EQ(TraceLine(ToBig5("2006/03/01"), step, cost.Avg()), "進2006/03/01__tm__1234.5__ts__100__O$12.3__N$12.345");
}

TEST(TraceLine, CostsAreCutAfterTenCharacters) {
  // The decimal point counts among the ten characters, which leaves two decimals here.
  AverageStep step{1234567.125, 1, 1};
  EXPECT_EQ(TraceLine(ToBig5("2024/01/01"), step, 2.5), "進2024/01/01__tm__1__ts__1__O$1234567.12__N$2.5");
}

}  // namespace
}  // namespace avgcost
