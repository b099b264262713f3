// In-memory result sets: loaded whole, walked while other statements run.
#include <gtest/gtest.h>

#include "db/db_error.h"
#include "db/result_set.h"
#include "db/statement_runner.h"
#include "support/test_database.h"

namespace avgcost {
namespace {

// Checks result sets against a real test database. Rows are inserted through the test database,
// loaded with one query and then read by column name in whatever case the caller writes. The tests
// cover the walk from first row to Eof, the difference between an empty result and a failed load,
// and the decoding of column types into a value's kind, text and number.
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
    seen.push_back(set.Text("prod_id").Bytes());
    // The first pass already empties the table, so the second and third rows can only come from
    // what Load kept.
    runner.Execute({"DELETE FROM PRODUCT"});  // the loaded rows stay
    EXPECT_DOUBLE_EQ(set.Number("First_Cost"), 1);
  }
  // Ids sort as text, not by number or insertion: '1' comes before '9', so A10 precedes A9.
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
  // The set is open when this load fails, so the failure must also drop the earlier result:
  // PROD_ID read as null above and raises below.
  EXPECT_THROW(set.Load(db.Conn(), "SELECT NO_COLUMN FROM PRODUCT"), DbError);
  EXPECT_FALSE(set.IsOpen());
  EXPECT_TRUE(set.Eof());
  EXPECT_THROW(set.Text("PROD_ID"), DbError);
  EXPECT_THROW(set.Load(db.Conn(), ""), DbError);
}

// Every column type the schema can hold, stored and read back: dates and
// times as the suite writes them, booleans and floats as numbers.
TEST(ResultSet, DecodesEveryColumnType) {
  test::TestDatabase db;
  struct Case {
    const char* type;
    std::string literal;
    Value expected;
  };
  const std::string longText = std::string(20000, 'a') + std::string(20000, 'b');  // more than one blob segment
  // Fractions of a second are cut, not rounded: 23:59:58.75 reads as 23:59:58.
  const Case cases[] = {
      {"DATE", "DATE '2024-06-30'", Value::FromText(Big5Text("2024/06/30"))},
      {"TIME", "TIME '07:08:09.1234'", Value::FromText(Big5Text("07:08:09"))},
      {"TIMESTAMP", "TIMESTAMP '2024-01-02 23:59:58.75'", Value::FromText(Big5Text("2024/01/02 23:59:58"))},
      {"BLOB SUB_TYPE TEXT", "'a short text'", Value::FromText(Big5Text("a short text"))},
      {"BLOB SUB_TYPE TEXT", "CAST(RPAD('', 20000, 'a') AS BLOB SUB_TYPE TEXT) || RPAD('', 20000, 'b')",
       Value::FromText(Big5Text(longText))},
      {"BOOLEAN", "TRUE", Value::FromNumber(1)},
      {"BOOLEAN", "FALSE", Value::FromNumber(0)},
      {"FLOAT", "-2.25", Value::FromNumber(-2.25)},
      {"DATE", "NULL", Value::Null()},
      {"BLOB SUB_TYPE TEXT", "NULL", Value::Null()},
  };
  int n = 0;
  for (const Case& c : cases) {
    // Types repeat among the cases, so a running number keeps the table names distinct: TYPED_1,
    // TYPED_2 and so on.
    const std::string table = "TYPED_" + std::to_string(++n);
    db.Exec("CREATE TABLE " + table + " (V " + c.type + ")");
    db.Exec("INSERT INTO " + table + " (V) VALUES (" + c.literal + ")");
    ResultSet set;
    set.Load(db.Conn(), "SELECT V FROM " + table);
    // Without this check the NULL cases could pass on an empty set, whose fields also read as
    // null.
    ASSERT_EQ(set.RowCount(), 1u) << c.type;
    const Value& v = set.Field("V");
    EXPECT_EQ(v.kind, c.expected.kind) << c.type << " " << c.literal;
    EXPECT_EQ(v.text, c.expected.text) << c.type << " " << c.literal.substr(0, 40);
    EXPECT_DOUBLE_EQ(v.number, c.expected.number) << c.type << " " << c.literal;
  }
}

}  // namespace
}  // namespace avgcost
