// A first run killed while it makes the tool's own tables leaves a database
// that the next run completes on: each table is made whole in one
// transaction, or not at all.
#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <fstream>

#include "child_process.h"
#include "db/own_table.h"
#include "support/test_database.h"
#include "support/test_files.h"

namespace avgcost {
namespace {

TEST(FirstRunKill, AKillAtAnyStepOfMakingTheToolsTablesIsMendedByTheNextRun) {
  const char* places[] = {
      "before CREATE TABLE AVGCOST_RUN_LOCK",
      "before GRANT ALL ON AVGCOST_RUN_LOCK TO PUBLIC",
      "commit after CREATE TABLE AVGCOST_RUN_LOCK",
      "before CREATE TABLE TEMP_DAYAVG",
      "before CREATE INDEX IDX_TEMP_DAYAVG ON TEMP_DAYAVG",
      "commit after CREATE TABLE TEMP_DAYAVG",
  };
  for (const char* place : places) {
    SCOPED_TRACE(place);
    test::TestDatabase db;
    const auto settings = db.Folder() / "Zintova.dat";
    std::ofstream(settings) << test::kSuiteSettingsXml;
    SeedProducts(db, 3);
    db.Disconnect();
    const std::vector<std::string> args{AVGCOST_BATCH_EXE, "--database", db.Path(), "--settings", settings.string()};
    setenv("AVGCOST_KILL_AT", place, 1);
    {
      test::ChildProcess killed(args);
      EXPECT_EQ(killed.Wait(), 128 + SIGKILL) << killed.out << killed.err;
    }
    unsetenv("AVGCOST_KILL_AT");
    test::ChildProcess next(args);
    EXPECT_EQ(next.Wait(), 0) << next.out << next.err;
    EXPECT_EQ(db.Text("SELECT COUNT(*) FROM PRODUCT WHERE AVG_COST = 6"), "3");
    EXPECT_EQ(db.TriggerStates(), "0000000");
    EXPECT_EQ(db.Text("SELECT COUNT(*) FROM RDB$INDICES WHERE RDB$INDEX_NAME = 'IDX_TEMP_DAYAVG'"), "1");
    EXPECT_EQ(db.Text("SELECT COUNT(*) FROM RDB$RELATION_CONSTRAINTS WHERE RDB$RELATION_NAME = 'AVGCOST_RUN_LOCK' "
                      "AND RDB$CONSTRAINT_TYPE = 'PRIMARY KEY'"),
              "1");
  }
}

}  // namespace
}  // namespace avgcost
