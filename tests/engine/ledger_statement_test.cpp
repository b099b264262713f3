// The ledger statement's text for every cost basis, mode and start, held
// against the text the suite's database has always been sent.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>

#include "engine/movement_ledger.h"

namespace avgcost {
namespace {

std::string EveryLedgerStatement() {
  std::string text;
  for (int costTax : {0, 1})
    for (ResetMode mode : {ResetMode::General, ResetMode::AddCost})
      for (bool fromStocktake : {false, true}) {
        text += "-- cost basis " + std::to_string(costTax) +
                (mode == ResetMode::General ? ", general" : ", additional cost") +
                (fromStocktake ? ", from the stocktake\n" : ", from the opening balance\n");
        for (const auto& line : BuildLedgerStatement(costTax, mode, fromStocktake)) text += line + "\n";
      }
  return text;
}

TEST(LedgerStatementTest, SameTextForEveryCombination) {
  std::ifstream in(AVGCOST_LEDGER_STATEMENTS, std::ios::binary);
  ASSERT_TRUE(in) << AVGCOST_LEDGER_STATEMENTS;
  std::ostringstream expected;
  expected << in.rdbuf();
  EXPECT_EQ(EveryLedgerStatement(), expected.str());
}

}  // namespace
}  // namespace avgcost
