// Index check, work table preparation and the trigger switches.
#include <gtest/gtest.h>

#include "db/db_error.h"
#include "db/maintenance.h"
#include "support/test_database.h"

namespace avgcost {
namespace {

class MaintenanceTest : public ::testing::Test {
 protected:
  test::TestDatabase db;
  StatementRunner runner{db.Conn()};
};

TEST_F(MaintenanceTest, IndexMissingUpperCasesTheName) {
  EXPECT_TRUE(IndexMissing(runner, "IDX_INSTORAGE_SUB1"));
  runner.Execute({"CREATE INDEX IDX_INSTORAGE_SUB1 ON INSTORAGE_SUB(MASTERBILLID, KEYINTIME, PROD_ID)"});
  EXPECT_FALSE(IndexMissing(runner, "idx_instorage_sub1"));
  EXPECT_FALSE(IndexMissing(runner, "IDX_INSTORAGE_DATE"));
  EXPECT_TRUE(IndexMissing(runner, "IDX_NOBODY"));
}

TEST_F(MaintenanceTest, PrepareTempDayAvgCreatesOnceAndEmpties) {
  EXPECT_TRUE(db.Rows("SELECT 1 FROM RDB$RELATIONS WHERE RDB$RELATION_NAME = 'TEMP_DAYAVG'").empty());
  PrepareTempDayAvg(runner);
  EXPECT_EQ(db.Text("SELECT COUNT(*) FROM RDB$RELATION_FIELDS WHERE RDB$RELATION_NAME = 'TEMP_DAYAVG'"), "3");
  EXPECT_FALSE(IndexMissing(runner, "IDX_TEMP_DAYAVG"));
  db.Exec("INSERT INTO TEMP_DAYAVG VALUES ('P1', '2024/01/01', 1.5)");
  db.Exec("INSERT INTO TEMP_DAYAVG VALUES ('P2', '2024/01/02', 2.5)");
  PrepareTempDayAvg(runner);
  EXPECT_EQ(db.Text("SELECT COUNT(*) FROM TEMP_DAYAVG"), "0");
}

TEST_F(MaintenanceTest, PrepareTempDayAvgPassesOnTheDeletesError) {
  PrepareTempDayAvg(runner);
  db.Exec("CREATE EXCEPTION KEEP_DAYAVG 'rows are kept'");
  db.Exec("CREATE TRIGGER TEMP_DAYAVG_KEEP FOR TEMP_DAYAVG BEFORE DELETE AS BEGIN EXCEPTION KEEP_DAYAVG; END");
  db.Exec("INSERT INTO TEMP_DAYAVG VALUES ('X', '2024/01/01', 1)");
  db.Reconnect();  // statements prepared before the trigger existed would not fire it
  StatementRunner fresh(db.Conn());
  try {
    PrepareTempDayAvg(fresh);
    FAIL();
  } catch (const DbError& e) {
    EXPECT_NE(std::string(e.what()).find("KEEP_DAYAVG"), std::string::npos) << e.what();
  }
}

TEST_F(MaintenanceTest, SuspendAndResumeSwitchAllSevenWithoutFiringThem) {
  EXPECT_EQ(db.TriggerStates(), "0000000");
  TriggerSuspension::Suspend(runner);
  EXPECT_EQ(db.TriggerStates(), "1111111");
  db.Exec("INSERT INTO SAL_SUB (PROD_ID) VALUES ('P')");
  EXPECT_EQ(db.TriggerHits(), 0);
  TriggerSuspension::Resume(runner);
  EXPECT_EQ(db.TriggerStates(), "0000000");
  db.Exec("INSERT INTO SAL_SUB (PROD_ID) VALUES ('Q')");
  EXPECT_EQ(db.TriggerHits(), 1);
}

TEST_F(MaintenanceTest, SuspendStopsAtTheFirstMissingTrigger) {
  db.Exec("DROP TRIGGER POS_SUBUPDATE");  // the fourth
  EXPECT_THROW(TriggerSuspension::Suspend(runner), DbError);
  EXPECT_EQ(db.TriggerStates(), "111?000");
}

}  // namespace
}  // namespace avgcost
