// The tool's own tables: made whole in one transaction, and a making that
// was cut short (a table without its key, columns or index) made again.
#include <gtest/gtest.h>

#include "db/db_error.h"
#include "db/maintenance.h"
#include "db/own_table.h"
#include "support/test_database.h"

namespace avgcost {
namespace {

const OwnTable kGuardLike{"OWN_LOCK",
                          {"ID", "HOLDER"},
                          "CREATE TABLE OWN_LOCK (ID INTEGER NOT NULL PRIMARY KEY, HOLDER VARCHAR(200))",
                          {},
                          {},
                          true,
                          {"GRANT ALL ON OWN_LOCK TO PUBLIC"}};

const OwnTable kWorkLike{"OWN_DAYS",
                         {"PROD_ID", "CHG_DATE"},
                         "CREATE TABLE OWN_DAYS (PROD_ID VARCHAR(20), CHG_DATE VARCHAR(10))",
                         "CREATE INDEX IDX_OWN_DAYS ON OWN_DAYS (PROD_ID, CHG_DATE)",
                         "IDX_OWN_DAYS",
                         false,
                         {}};

class OwnTableTest : public ::testing::Test {
 protected:
  std::string Count(const std::string& from) { return db.Text("SELECT COUNT(*) FROM " + from); }
  test::TestDatabase db;
};

// Definitions sent together stand together: the second one failing leaves
// no trace of the first.
TEST_F(OwnTableTest, DefinitionsStandTogetherOrNotAtAll) {
  EXPECT_THROW(
      db.Conn().ExecuteDefinitions({"CREATE TABLE HALF_ONE (A INTEGER)", "CREATE INDEX BROKEN ON NOWHERE (A)"}),
      DbError);
  EXPECT_EQ(Count("RDB$RELATIONS WHERE RDB$RELATION_NAME = 'HALF_ONE'"), "0");
  db.Conn().ExecuteDefinitions({kWorkLike.create, kWorkLike.createIndex});
  EXPECT_EQ(InspectOwnTable(db.Conn(), kWorkLike), OwnTableState::Whole);
}

// What an interrupted making can leave, each found and made whole.
TEST_F(OwnTableTest, AnInterruptedMakingIsFoundAndMadeAgain) {
  struct Case {
    const char* left;  // what the interrupted making left
    const OwnTable& table;
    OwnTableState found;
  };
  const Case cases[] = {
      {"", kGuardLike, OwnTableState::Missing},
      {"CREATE TABLE OWN_LOCK (ID INTEGER, HOLDER VARCHAR(200))", kGuardLike, OwnTableState::HalfMade},  // no key
      {"CREATE TABLE OWN_LOCK (ID INTEGER NOT NULL PRIMARY KEY)", kGuardLike,
       OwnTableState::HalfMade},  // a column short
      {"", kWorkLike, OwnTableState::Missing},
      {"CREATE TABLE OWN_DAYS (PROD_ID VARCHAR(20), CHG_DATE VARCHAR(10))", kWorkLike, OwnTableState::IndexMissing},
      {"CREATE TABLE OWN_DAYS (PROD_ID VARCHAR(20))", kWorkLike, OwnTableState::HalfMade},  // no index can be made
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.table.name) + " left as: " + c.left);
    if (*c.left) db.Exec(c.left);
    db.Reconnect();
    EXPECT_EQ(EnsureOwnTable(db.Conn(), c.table), c.found);
    EXPECT_EQ(InspectOwnTable(db.Conn(), c.table), OwnTableState::Whole);
    EXPECT_EQ(Count("RDB$RELATION_FIELDS WHERE RDB$RELATION_NAME = '" + c.table.name + "'"),
              std::to_string(c.table.columns.size()));
    db.Exec("INSERT INTO " + c.table.name + " (" + c.table.columns[0] + ") VALUES (1)");
    db.Reconnect();
    db.Exec("DROP TABLE " + c.table.name);
  }
}

// The work table of daily averages: one that cannot take its index is made
// again, not left to fail every later run.
TEST_F(OwnTableTest, AWorkTableThatCannotTakeItsIndexIsMadeAgain) {
  db.Exec("CREATE TABLE TEMP_DAYAVG (PROD_ID VARCHAR(20), AVG_COST DOUBLE PRECISION)");
  db.Reconnect();
  StatementRunner runner(db.Conn());
  PrepareTempDayAvg(runner);
  EXPECT_FALSE(IndexMissing(runner, "IDX_TEMP_DAYAVG"));
  db.Exec("INSERT INTO TEMP_DAYAVG VALUES ('P1', '2024/01/01', 1.5)");
}

}  // namespace
}  // namespace avgcost
