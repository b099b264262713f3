// The batch on a database the suite's other programs use, through the
// loopback server: it names them, waits for them when asked to, and ends
// saying what they wrote while the stock triggers were off.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <optional>
#include <thread>

#include "batch_in_process.h"
#include "cli/idle_wait.h"
#include "db/statement_runner.h"
#include "engine/kept_report.h"
#include "engine/other_attachments.h"
#include "engine/run_guard.h"
#include "support/test_database.h"
#include "support/test_files.h"

namespace avgcost {
namespace {

class OtherProgramsBatch : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_FALSE(test::ServerPassword().empty()) << "no test server: run scripts/test-server.sh";
    setenv("LC_ALL", "C.UTF-8", 1);
    std::ofstream(settings) << test::kSuiteSettingsXml;
    std::ofstream(connections) << "[Lumvex]\nDatabase=" << test::ServerDatabase(db.Path())
                               << "\nUser_Name=SYSDBA\nPassword=" << test::ServerPassword() << "\n";
    chmod(connections.c_str(), 0600);
  }
  void TearDown() override { unsetenv("LC_ALL"); }

  // Seeded embedded, then let go: from here on the server has the file.
  void Seed(int products) {
    test::SeedProducts(db, products);
    db.Disconnect();
  }

  ConnectionSettings Server() const {
    ConnectionSettings s;
    s.database = test::ServerDatabase(db.Path());
    s.userName = "SYSDBA";
    s.password = test::ServerPassword();
    return s;
  }
  // Another program of the suite, attached through the server.
  void AttachTill() {
    till.emplace(Server());
    AttachmentId(*till);
  }

  int Batch(std::vector<std::string> args) {
    args.insert(args.begin(), {"--connections", connections.string(), "--settings", settings.string()});
    return test::BatchInProcess(args, out, err);
  }

  std::string Text(const std::string& sql) {
    Connection check(Server());
    StatementRunner runner(check);
    runner.Query({sql});
    return FromBig5(runner.FieldText(0));
  }

  test::TestDatabase db;
  std::filesystem::path settings = db.Folder() / "Zintova.dat";
  std::filesystem::path connections = db.Folder() / "connections.ini";
  std::optional<Connection> till;
  std::string out, err;
};

TEST_F(OtherProgramsBatch, AnotherProgramAttachedIsNamedAndTheRunGoesOn) {
  Seed(3);
  for (const bool attached : {false, true}) {
    SCOPED_TRACE(attached ? "a till attached" : "alone");
    if (attached) AttachTill();
    EXPECT_EQ(Batch({}), 0) << err;
    const std::size_t named = err.find("other programs are attached; while the reset runs their sales do not "
                                       "update stock: 1 - SYSDBA@127.0.0.1");
    EXPECT_EQ(named != std::string::npos, attached) << err;
    EXPECT_EQ(err.find("wrote rows"), std::string::npos) << err;
    EXPECT_EQ(Text("SELECT COUNT(*) FROM PRODUCT WHERE AVG_COST = 6"), "3");
  }
}

TEST_F(OtherProgramsBatch, WaitIdleStartsOnceTheOthersHaveGoneOrGivesUpNamingThem) {
  Seed(3);
  // The till stays: after the time given the batch gives up, changing nothing.
  AttachTill();
  EXPECT_EQ(Batch({"--wait-idle", "3s"}), 75) << err;
  EXPECT_NE(err.find("waiting for 1 other programs to detach (SYSDBA@127.0.0.1"), std::string::npos) << err;
  EXPECT_NE(err.find("1 other programs were still attached after waiting 3s: SYSDBA@127.0.0.1"), std::string::npos)
      << err;
  EXPECT_EQ(Text("SELECT COUNT(*) FROM PRODUCT WHERE AVG_COST IS NULL"), "3");
  // The till leaves after two seconds: the run starts once nobody has been
  // attached for a few seconds more.
  std::thread leaving([this] {
    std::this_thread::sleep_for(std::chrono::seconds(2));
    till.reset();
  });
  const auto start = std::chrono::steady_clock::now();
  const int status = Batch({"--wait-idle", "1m"});
  leaving.join();
  EXPECT_EQ(status, 0) << err;
  // The quiet time counts from the last look that saw the till, which may
  // come up to a look's interval before it left.
  EXPECT_GE(std::chrono::steady_clock::now() - start,
            std::chrono::seconds(2) + IdleWait::kQuietFor - IdleWait::kLookEvery);
  EXPECT_NE(err.find("waiting for 1 other programs to detach"), std::string::npos) << err;
  EXPECT_EQ(err.find("other programs are attached"), std::string::npos) << err;  // alone once it ran
  EXPECT_EQ(Text("SELECT COUNT(*) FROM PRODUCT WHERE AVG_COST = 6"), "3");
}

// The till sells while the stock triggers are off: the batch ends with the
// line that says so, and status 1.
TEST_F(OtherProgramsBatch, ASaleWhileTheTriggersWereOffEndsTheRunWithStatusOne) {
  Seed(1500);
  AttachTill();
  std::atomic<bool> sold{false};
  std::atomic<bool> over{false};
  std::thread selling([&] {
    Connection look(Server());
    while (!over && InactiveStockTriggers(look).empty()) std::this_thread::sleep_for(std::chrono::milliseconds(5));
    if (over) return;
    StatementRunner runner(*till);
    runner.Execute({"INSERT INTO SAL_SUB (PROD_ID, BILL_DATE, KEYINTIME, FLAG, QTY, GIVE_QTY, AMT) "
                    "VALUES ('P00001', '2024/03/03', 'TILL1', '銷貨', 1, 0, 1)"});
    sold = true;
  });
  setenv("AVGCOST_SUITE_DIR", db.Folder().Path().c_str(), 1);
  const int status = Batch({"--log-file"});
  unsetenv("AVGCOST_SUITE_DIR");
  over = true;
  selling.join();
  ASSERT_TRUE(sold) << "the run ended before the till saw its triggers off";
  EXPECT_EQ(status, 1) << err;
  const std::size_t said = err.find("other programs wrote rows while the stock triggers were off");
  ASSERT_NE(said, std::string::npos) << err;
  EXPECT_NE(err.find("mends it: 1 - SYSDBA@127.0.0.1", said), std::string::npos) << err;
  // It is the run's last word but its closing line.
  EXPECT_LT(said, err.find("avgcost-batch: 1500 products, 0 failed."));
  // The day's log and the report kept beside it say so too.
  const auto kept = LastKeptReport(db.Folder() / "logs");
  ASSERT_TRUE(kept.has_value());
  const std::string phrase = "wrote rows while the stock triggers were off";
  EXPECT_NE(LoadKeptReport(*kept).info.ended.find(phrase), std::string::npos) << LoadKeptReport(*kept).info.ended;
  std::string logText;
  for (const auto& entry : std::filesystem::directory_iterator(db.Folder() / "logs"))
    if (entry.path().extension() == ".log")
      logText.append(std::istreambuf_iterator<char>(std::ifstream(entry.path()).rdbuf()), {});
  EXPECT_NE(logText.find(phrase), std::string::npos) << logText;
}

}  // namespace
}  // namespace avgcost
