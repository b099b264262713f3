// One reset at a time per database, whoever runs it: two ordinary database
// users on the loopback server.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <random>

#include "batch_in_process.h"
#include "child_process.h"
#include "cli/batch_main.h"
#include "db/maintenance.h"
#include "db/statement_runner.h"
#include "engine/run_guard.h"
#include "support/recording_observer.h"
#include "support/test_database.h"
#include "support/test_files.h"

namespace avgcost {
namespace {

// Users of this test program alone: CTest runs the tests side by side, each
// in a program of its own, on the one server, and a user shared by two of
// them would change password or vanish under the other.
const std::string kUserA = "AVGCOST_GUARD_A_" + std::to_string(getpid());
const std::string kUserB = "AVGCOST_GUARD_B_" + std::to_string(getpid());

std::string NewPassword() {
  static const char kChars[] = "abcdefghijkmnpqrstuvwxyzABCDEFGHJKLMNPQRSTUVWXYZ23456789";
  std::random_device random;
  std::string password;
  for (int i = 0; i < 16; ++i) password += kChars[random() % (sizeof kChars - 1)];
  return password;
}

class GuardTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_FALSE(test::ServerPassword().empty()) << "no test server: run scripts/test-server.sh";
    std::ofstream(settings) << test::kSuiteSettingsXml;
  }

  void TearDown() override {
    if (!usersMade_) return;
    try {
      Connection admin(ServerSettings("SYSDBA", test::ServerPassword()));
      for (const auto& user : {kUserA, kUserB}) admin.Execute("DROP USER " + user, {});
    } catch (const std::exception& e) {
      ADD_FAILURE() << "could not drop the test users: " << e.what();
    }
  }

  // Seeded embedded, then let go: the run under test attaches on its own.
  void Seed(int products) {
    SeedProducts(db, products);
    db.Disconnect();
  }

  ConnectionSettings ServerSettings(const std::string& user, const std::string& password) {
    ConnectionSettings s;
    s.database = test::ServerDatabase(db.Path());
    s.userName = user;
    s.password = password;
    return s;
  }

  // Two ordinary users who may do what a run does: read and write the
  // suite's tables and switch their triggers (ALTER ANY TABLE in Firebird
  // 3); `createTables` lets them create the guard's table too.
  void MakeUsers(bool createTables) {
    Connection& admin = Admin();
    // The work table of daily averages is made by whoever runs first; made
    // here, it is granted to both like the suite's own tables.
    StatementRunner runner(admin);
    PrepareTempDayAvg(runner);
    for (auto& [user, password] : {std::pair{kUserA, &passwordA_}, std::pair{kUserB, &passwordB_}}) {
      *password = NewPassword();
      admin.Execute("CREATE OR ALTER USER " + user + " PASSWORD '" + *password + "'", {});
      usersMade_ = true;
      admin.Execute("GRANT ALTER ANY TABLE TO USER " + user, {});
      if (createTables) admin.Execute("GRANT CREATE TABLE TO USER " + user, {});
    }
    admin.Execute(
        "EXECUTE BLOCK AS DECLARE N VARCHAR(63); BEGIN "
        "FOR SELECT TRIM(RDB$RELATION_NAME) FROM RDB$RELATIONS WHERE RDB$SYSTEM_FLAG = 0 INTO N DO "
        "EXECUTE STATEMENT 'GRANT ALL ON \"' || N || '\" TO USER " + kUserA + ", USER " + kUserB + "'; "
        "END",
        {});
  }

  // A connections file for one user, readable by its owner only.
  std::string Connections(const std::string& user, const std::string& password) {
    auto file = db.Folder() / (user + ".ini");
    std::ofstream(file) << "[Lumvex]\nDatabase=" << test::ServerDatabase(db.Path()) << "\nUser_Name=" << user
                        << "\nPassword=" << password << "\n";
    chmod(file.c_str(), 0600);
    return file.string();
  }

  // The batch in this process; returns its status, output and errors.
  int Batch(const std::vector<std::string>& args, std::string& out, std::string& err) {
    return test::BatchInProcess(args, out, err);
  }

  // Checks as SYSDBA through the server, each on a fresh transaction.
  Connection& Admin() {
    if (!admin_) admin_ = std::make_unique<Connection>(ServerSettings("SYSDBA", test::ServerPassword()));
    return *admin_;
  }
  std::string Text(const std::string& sql) {
    StatementRunner runner(Admin());
    runner.Query({sql});
    return FromBig5(runner.FieldText(0));
  }
  std::size_t TriggersOff() { return InactiveStockTriggers(Admin()).size(); }

  test::TestDatabase db;
  std::filesystem::path settings = db.Folder() / "Zintova.dat";
  std::string passwordA_, passwordB_;

 private:
  bool usersMade_ = false;
  std::unique_ptr<Connection> admin_;
};

TEST_F(GuardTest, AnotherUsersRunIsRefusedAndTheirStartUpRepairWaits) {
  Seed(20000);
  MakeUsers(true);
  test::ChildProcess first(
      {AVGCOST_BATCH_EXE, "--connections", Connections(kUserA, passwordA_), "--settings", settings.string()});
  first.ReadLines(20);  // products are under way: the triggers are off
  ASSERT_EQ(TriggersOff(), 7u) << first.out;

  std::string out, err;
  EXPECT_EQ(Batch({"--connections", Connections(kUserB, passwordB_), "--settings", settings.string()}, out, err), 75);
  EXPECT_NE(err.find("Another average cost reset is running on this database"), std::string::npos) << err;
  EXPECT_EQ(out, "");  // nothing repaired, nothing reset

  // The window's start-up repair as B leaves A's triggers off.
  {
    Connection connection(ServerSettings(kUserB, passwordB_));
    StatementRunner runner(connection);
    test::RecordingObserver observer;
    EXPECT_FALSE(RestoreAbandonedTriggers(runner, observer));
    EXPECT_TRUE(observer.info.empty());
  }
  EXPECT_EQ(TriggersOff(), 7u);

  EXPECT_EQ(first.Wait(), 0) << first.err;
  EXPECT_EQ(first.out.find("前次重置未完成"), std::string::npos);
  EXPECT_NE(first.out.find("P19999重置OK..6"), std::string::npos);
  EXPECT_EQ(TriggersOff(), 0u);
  EXPECT_EQ(Text("SELECT COUNT(*) FROM PRODUCT WHERE AVG_COST = 6"), "20000");
  EXPECT_EQ(Text("SELECT COUNT(*) FROM INSTORAGE_SUB WHERE N_AVG = 6"), "20000");
  EXPECT_EQ(Text("SELECT COUNT(DISTINCT PROD_ID) FROM TEMP_DAYAVG"), "20000");
  EXPECT_EQ(Text("SELECT COUNT(*) FROM CARRY_LIST"), "1");
}

TEST_F(GuardTest, AKilledRunsGuardGoesWithIt) {
  Seed(3000);
  MakeUsers(true);
  {
    test::ChildProcess first(
        {AVGCOST_BATCH_EXE, "--connections", Connections(kUserA, passwordA_), "--settings", settings.string()});
    first.ReadLines(20);
    first.Signal(SIGKILL);
    EXPECT_EQ(first.Wait(), 128 + SIGKILL);
  }
  ASSERT_EQ(TriggersOff(), 7u);

  // B's start-up repair switches them on and names them.
  Connection connection(ServerSettings(kUserB, passwordB_));
  StatementRunner runner(connection);
  test::RecordingObserver observer;
  EXPECT_TRUE(RestoreAbandonedTriggers(runner, observer));
  ASSERT_EQ(observer.info.size(), 1u);
  EXPECT_EQ(observer.info[0],
            "前次重置未完成，庫存觸發程序已重新啟用 (stock triggers switched on again after an interrupted reset): "
            "SAL_SUBWTSTORY2, SALBK_SUBTRIGGER3, SALBK_SUBTRIGGER6, POS_SUBUPDATE, INSTORAGE_SUBTRIGGER3, "
            "INSTORAGE_SUBTRIGGER6, INSTORAGE_SUBWTSTORY2");
  EXPECT_EQ(TriggersOff(), 0u);

  std::string out, err;
  EXPECT_EQ(
      Batch({"--connections", Connections(kUserB, passwordB_), "--settings", settings.string(), "--product", "P02999"},
            out, err),
      0)
      << err;
  EXPECT_NE(out.find("P02999重置OK..6"), std::string::npos) << out;
}

TEST_F(GuardTest, AUserWhoMayNotCreateTheGuardsTableIsToldWhatAnAdministratorDoes) {
  Seed(1);
  MakeUsers(false);
  const std::string connections = Connections(kUserB, passwordB_);
  std::string out, err;
  EXPECT_EQ(Batch({"--connections", connections, "--settings", settings.string()}, out, err), 2);
  EXPECT_NE(err.find("An administrator"), std::string::npos) << err;
  EXPECT_NE(err.find("GRANT ALL ON AVGCOST_RUN_LOCK TO PUBLIC"), std::string::npos) << err;
  EXPECT_EQ(out, "");
  EXPECT_EQ(Text("SELECT COUNT(*) FROM PRODUCT WHERE AVG_COST IS NOT NULL"), "0");
  EXPECT_EQ(TriggersOff(), 0u);

  // What the message asks of an administrator is enough.
  Admin().Execute("CREATE TABLE AVGCOST_RUN_LOCK (ID INTEGER NOT NULL PRIMARY KEY, HOLDER VARCHAR(200))", {});
  Admin().Execute("INSERT INTO AVGCOST_RUN_LOCK (ID) VALUES (1)", {});
  Admin().Execute("GRANT ALL ON AVGCOST_RUN_LOCK TO PUBLIC", {});
  EXPECT_EQ(Batch({"--connections", connections, "--settings", settings.string()}, out, err), 0) << err;
  EXPECT_EQ(Text("SELECT AVG_COST FROM PRODUCT WHERE PROD_ID = 'P00000'"), "6");
}

// A user who may not create tables learns that the work table of daily
// averages is missing and what an administrator does, before any trigger
// is switched off.
TEST_F(GuardTest, AUserWhoMayNotCreateTheWorkTableIsToldWhatIsMissing) {
  Seed(1);
  MakeUsers(false);
  Admin().Execute("CREATE TABLE AVGCOST_RUN_LOCK (ID INTEGER NOT NULL PRIMARY KEY, HOLDER VARCHAR(200))", {});
  Admin().Execute("INSERT INTO AVGCOST_RUN_LOCK (ID) VALUES (1)", {});
  Admin().Execute("GRANT ALL ON AVGCOST_RUN_LOCK TO PUBLIC", {});
  Admin().Execute("DROP TABLE TEMP_DAYAVG", {});
  const std::string connections = Connections(kUserB, passwordB_);
  std::string out, err;
  EXPECT_EQ(Batch({"--connections", connections, "--settings", settings.string()}, out, err), 2);
  EXPECT_NE(err.find("TEMP_DAYAVG"), std::string::npos) << err;
  EXPECT_NE(err.find("cannot be made"), std::string::npos) << err;
  EXPECT_NE(err.find("CREATE TABLE"), std::string::npos) << err;
  EXPECT_EQ(err.find("Table unknown"), std::string::npos) << err;
  EXPECT_EQ(TriggersOff(), 0u);
  EXPECT_EQ(Text("SELECT COUNT(*) FROM PRODUCT WHERE AVG_COST IS NOT NULL"), "0");
}

// Through a server, the file held by a program that opened it embedded is
// no reason to suggest a server.
TEST_F(GuardTest, TheServerSaysWhenAProgramHoldsTheFileEmbedded) {
  Seed(1);
  db.Conn().Open();  // this process holds the file without the server
  const auto file = db.Folder() / "sysdba.ini";
  std::ofstream(file) << "[Lumvex]\nDatabase=" << test::ServerDatabase(db.Path())
                      << "\nUser_Name=SYSDBA\nPassword=" << test::ServerPassword() << "\n";
  chmod(file.c_str(), 0600);
  std::string out, err;
  EXPECT_EQ(Batch({"--connections", file.string(), "--settings", settings.string()}, out, err), 75);
  EXPECT_NE(err.find("has the file open without the server"), std::string::npos) << err;
  EXPECT_EQ(err.find("host:path"), std::string::npos) << err;
}

// The monitoring tables show an ordinary user only their own attachments:
// such a user is told the check could not be made, never that the
// database is idle, and the run goes on.
TEST_F(GuardTest, AnOrdinaryUserIsToldThatWhoElseIsAttachedCouldNotBeChecked) {
  Seed(1);
  MakeUsers(true);
  Text("SELECT COUNT(*) FROM PRODUCT");  // SYSDBA stays attached, unseen by the user
  std::string out, err;
  EXPECT_EQ(Batch({"--connections", Connections(kUserA, passwordA_), "--settings", settings.string()}, out, err), 0)
      << err;
  EXPECT_NE(err.find("could not check which other programs are attached: the database user may see only its own "
                     "attachments: " +
                     kUserA),
            std::string::npos)
      << err;
  EXPECT_EQ(Text("SELECT AVG_COST FROM PRODUCT WHERE PROD_ID = 'P00000'"), "6");
}

}  // namespace
}  // namespace avgcost
