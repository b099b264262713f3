// In-memory result sets: loaded whole, walked while other statements run.
#include <gtest/gtest.h>

#include "db/db_error.h"
#include "db/result_set.h"
#include "db/statement_runner.h"
#include "support/test_database.h"

namespace avgcost {
namespace {

TEST(ResultSet, LoadsWholeAndWalksUnchangedByLaterWrites) {
  test::TestDatabase db;
  for (const char* id : {"A9", "A10", "B1"})
    db.Exec("INSERT INTO PRODUCT (PROD_ID, FIRST_COST) VALUES ('" + std::string(id) + "', 1)");
  ResultSet set;
  set.Load(db.Conn(), "SELECT PROD_ID, FIRST_COST FROM PRODUCT ORDER BY PROD_ID");
  ASSERT_EQ(set.RowCount(), 3u);
  StatementRunner runner(db.Conn());
  std::vector<std::string> seen;
  for (; !set.Eof(); set.Next()) {
    seen.push_back(set.Text("prod_id"));
    runner.Execute({"DELETE FROM PRODUCT"});  // the loaded rows stay
    EXPECT_DOUBLE_EQ(set.Number("First_Cost"), 1);
  }
  EXPECT_EQ(seen, (std::vector<std::string>{"A10", "A9", "B1"}));
  EXPECT_EQ(set.Text("PROD_ID"), "B1");  // past the end: the last row
  EXPECT_THROW(set.Text("NO_SUCH"), DbError);
}

TEST(ResultSet, FailedLoadLeavesItClosedAndFieldsRaise) {
  test::TestDatabase db;
  ResultSet set;
  set.Load(db.Conn(), "SELECT PROD_ID FROM PRODUCT");
  EXPECT_TRUE(set.IsOpen());
  EXPECT_TRUE(set.Eof());
  EXPECT_TRUE(set.IsNull("PROD_ID"));  // empty: null
  EXPECT_THROW(set.Load(db.Conn(), "SELECT NO_COLUMN FROM PRODUCT"), DbError);
  EXPECT_FALSE(set.IsOpen());
  EXPECT_TRUE(set.Eof());
  EXPECT_THROW(set.Text("PROD_ID"), DbError);
  EXPECT_THROW(set.Load(db.Conn(), ""), DbError);
}

}  // namespace
}  // namespace avgcost
