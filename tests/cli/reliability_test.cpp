// No run leaves the database worse: killed, stopped, started twice, or
// meeting a locked row.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <firebird/Interface.h>
#include <ibase.h>

#include <algorithm>
#include <chrono>
#include <fstream>
#include <future>
#include <random>
#include <thread>

#include "child_process.h"
#include "cli/batch_main.h"
#include "engine/reset_run.h"
#include "engine/run_guard.h"
#include "settings/big5.h"
#include "support/recording_observer.h"
#include "support/silent_server.h"
#include "support/test_database.h"
#include "support/test_files.h"

namespace avgcost {
namespace {

class ReliabilityTest : public ::testing::Test {
 protected:
  void SetUp() override { std::ofstream(settings) << test::kSuiteSettingsXml; }

  // Seeded embedded, then let go: the run under test attaches on its own.
  void Seed(int products) {
    SeedProducts(db, products);
    db.Disconnect();
  }

  std::vector<std::string> BatchArgs(std::vector<std::string> more = {}) {
    std::vector<std::string> args{AVGCOST_BATCH_EXE, "--database", db.Path(), "--settings", settings.string()};
    args.insert(args.end(), more.begin(), more.end());
    return args;
  }

  // A connections file for the loopback server, readable by its owner only.
  std::string ServerConnections() {
    auto file = db.Folder() / "connections.ini";
    std::ofstream(file) << "[Lumvex]\nDatabase=" << test::ServerDatabase(db.Path())
                        << "\nUser_Name=SYSDBA\nPassword=" << test::ServerPassword() << "\n";
    chmod(file.c_str(), 0600);
    return file.string();
  }

  test::TestDatabase db;
  std::filesystem::path settings = db.Folder() / "Zintova.dat";
};

// Every product is either wholly reset (average, purchase line and daily
// average) or wholly as seeded; returns how many are reset.
int CheckWholeProducts(test::TestDatabase& db) {
  EXPECT_EQ(db.Text("SELECT COUNT(*) FROM PRODUCT P JOIN INSTORAGE_SUB S ON S.PROD_ID = P.PROD_ID "
                    "WHERE (P.AVG_COST = 6) <> (S.N_AVG IS NOT DISTINCT FROM 6) "
                    "   OR (P.AVG_COST = 6) <> EXISTS (SELECT 1 FROM TEMP_DAYAVG T WHERE T.PROD_ID = P.PROD_ID)"),
            "0");
  return std::stoi(db.Text("SELECT COUNT(*) FROM PRODUCT WHERE AVG_COST = 6"));
}

TEST_F(ReliabilityTest, AKilledRunIsRepairedByTheNextOne) {
  Seed(20000);
  {
    test::ChildProcess batch(BatchArgs());
    batch.ReadLines(40);
    batch.Signal(SIGKILL);
    EXPECT_EQ(batch.Wait(), 128 + SIGKILL);
  }
  EXPECT_NE(db.TriggerStates(), "0000000");  // left off by the killed run
  EXPECT_DOUBLE_EQ(db.Number("SELECT AVG_COST FROM PRODUCT WHERE PROD_ID = 'P00000'"), 6);  // kept
  EXPECT_GE(CheckWholeProducts(db), 20);                                                    // none half-written
  db.Disconnect();

  setenv("LC_ALL", "C.UTF-8", 1);  // the terminal's line in English
  test::ChildProcess again(BatchArgs({"--product", "P00001"}));
  EXPECT_EQ(again.Wait(), 0) << again.err;
  unsetenv("LC_ALL");
  EXPECT_EQ(again.out.substr(0, again.out.find('\n')),
            "stock triggers switched on again after an interrupted reset: "
            "SAL_SUBWTSTORY2, SALBK_SUBTRIGGER3, SALBK_SUBTRIGGER6, POS_SUBUPDATE, INSTORAGE_SUBTRIGGER3, "
            "INSTORAGE_SUBTRIGGER6, INSTORAGE_SUBWTSTORY2");
  EXPECT_EQ(db.TriggerStates(), "0000000");
}

TEST_F(ReliabilityTest, SigtermUndoesTheProductInFlightAndEndsHonestly) {
  Seed(20000);  // long enough to outlast the first commit
  test::ChildProcess batch(BatchArgs());
  batch.ReadLines(40);
  batch.Signal(SIGTERM);
  EXPECT_EQ(batch.Wait(), 130);
  const std::size_t okLines = std::count(batch.out.begin(), batch.out.end(), '\n') - 2 - 3;  // and 3 preparing
  const std::string ending = "STEP6..ok\nstopped after " + std::to_string(okLines / 2) + " of 20000 products\n";
  ASSERT_GE(batch.out.size(), ending.size());
  EXPECT_EQ(batch.out.substr(batch.out.size() - ending.size()), ending) << batch.out;
  EXPECT_EQ(batch.out.find("成本重置完成"), std::string::npos);
  EXPECT_NE(batch.err.find("stopped on request"), std::string::npos);
  EXPECT_EQ(db.TriggerStates(), "0000000");
  EXPECT_EQ(db.Text("SELECT COUNT(*) FROM CARRY_LIST"), "0");
  // What the log shows as reset is what the database holds, and no more.
  EXPECT_EQ(CheckWholeProducts(db), static_cast<int>(okLines / 2));
}

// A closed pipe or terminal is a stop request like SIGTERM: the run stops
// cleanly and the triggers are on again.
TEST_F(ReliabilityTest, AClosedPipeOrTerminalStopsTheRunCleanly) {
  Seed(20000);
  for (int signal : {SIGPIPE, SIGHUP}) {
    SCOPED_TRACE(signal == SIGPIPE ? "closed pipe" : "SIGHUP");
    test::ChildProcess batch(BatchArgs());
    batch.ReadLines(3);
    if (signal == SIGPIPE)
      batch.CloseOutput();  // the next line written meets a closed pipe
    else
      batch.Signal(SIGHUP);
    EXPECT_EQ(batch.Wait(), 130) << batch.err;
    EXPECT_NE(batch.err.find("stopped on request"), std::string::npos) << batch.err;
    EXPECT_EQ(db.TriggerStates(), "0000000");
    EXPECT_EQ(db.Text("SELECT COUNT(*) FROM CARRY_LIST"), "0");
    CheckWholeProducts(db);
    db.Exec("UPDATE PRODUCT SET AVG_COST = NULL");  // as seeded, for the next try
    db.Exec("UPDATE INSTORAGE_SUB SET N_AVG = NULL");
    db.Disconnect();
  }
}

// A stopped run whose report cannot be written is still a stopped run: the
// report's failure is said on its own line, and the run's ending after it.
TEST_F(ReliabilityTest, AStoppedRunWhoseReportFailsStaysStopped) {
  Seed(20000);
  const auto folder = db.Folder() / "reports";
  std::filesystem::create_directory(folder);
  test::ChildProcess batch(BatchArgs({"--report", (folder / "r.csv").string()}));
  batch.ReadLines(40);
  std::filesystem::remove(folder);  // checked before the run, gone after it
  batch.Signal(SIGTERM);
  EXPECT_EQ(batch.Wait(), 130);
  EXPECT_NE(batch.err.find("--report: not written: "), std::string::npos) << batch.err;
  EXPECT_NE(batch.err.find("avgcost-batch: reset "), std::string::npos) << batch.err;  // its summary
  EXPECT_NE(batch.err.find("stopped on request after"), std::string::npos) << batch.err;
}

// A stop that comes while the program starts ends it at once: nothing is
// written, the triggers are never touched.
TEST_F(ReliabilityTest, AnEarlyStopEndsAtOnceWithNothingWritten) {
  Seed(100);
  for (int delayMs : {0, 5, 10, 20, 40}) {
    SCOPED_TRACE(delayMs);
    test::ChildProcess batch(BatchArgs());
    std::this_thread::sleep_for(std::chrono::milliseconds(delayMs));
    batch.Signal(SIGINT);
    EXPECT_EQ(batch.Wait(), 130) << batch.err;
    EXPECT_EQ(db.TriggerStates(), "0000000");
    EXPECT_EQ(db.Text("SELECT COUNT(*) FROM PRODUCT WHERE AVG_COST IS NOT NULL"), "0") << batch.out;
    EXPECT_EQ(db.Text("SELECT COUNT(*) FROM CARRY_LIST"), "0");
    db.Disconnect();
  }
}

// A stop while the database opens is remembered, never acted on in the
// middle of the opening (an embedded engine may hold a mutex of the shared
// lock files there, and a process that ends holding one hangs every later
// embedded program): the program ends as stopped once the opening returns.
TEST_F(ReliabilityTest, AStopWhileTheDatabaseOpensEndsOnceTheOpeningReturns) {
  test::SilentServer server;
  test::ChildProcess batch(
      {AVGCOST_BATCH_EXE, "--database", server.Database("/nowhere/posdata.fdb"), "--settings", settings.string()});
  ASSERT_TRUE(server.ClientWaiting(std::chrono::seconds(30)));
  batch.Signal(SIGINT);
  std::this_thread::sleep_for(std::chrono::milliseconds(500));
  EXPECT_TRUE(batch.Running()) << batch.err;
  server.DropWaitingClient();  // the opening fails now
  EXPECT_EQ(batch.Wait(), 130) << batch.err;
  EXPECT_NE(batch.err.find("stopped before the run began; nothing was changed"), std::string::npos) << batch.err;
}

// A stop while the run prepares ends it before its first product, and it
// says so in those words, not as a count of no products.
TEST_F(ReliabilityTest, AStopWhileTheRunPreparesEndsBeforeTheFirstProduct) {
  Seed(20000);  // a pre-pass long enough to be stopped in
  test::ChildProcess batch(BatchArgs());
  batch.ReadLines(1);  // the triggers are being switched off
  batch.Signal(SIGTERM);
  EXPECT_EQ(batch.Wait(), 130) << batch.err;
  EXPECT_NE(batch.err.find("stopped on request before the first product"), std::string::npos) << batch.err;
  EXPECT_EQ(batch.err.find("0 of 0"), std::string::npos) << batch.err;
  EXPECT_EQ(db.TriggerStates(), "0000000");
  EXPECT_EQ(db.Text("SELECT COUNT(*) FROM PRODUCT WHERE AVG_COST IS NOT NULL"), "0") << batch.out;
}

TEST_F(ReliabilityTest, AnEmbeddedFileRemovedDuringTheRunIsAFailure) {
  Seed(20000);
  test::ChildProcess batch(BatchArgs());
  batch.ReadLines(3);
  std::filesystem::remove(db.Path());
  EXPECT_EQ(batch.Wait(), 2);
  EXPECT_NE(batch.err.find("was removed while the run lasted"), std::string::npos) << batch.err;
}

TEST_F(ReliabilityTest, AnEmbeddedDatabaseOpenElsewhereIsSaidPlainly) {
  Seed(1);
  db.Conn().Open();  // this process holds the file
  test::ChildProcess batch(BatchArgs());
  EXPECT_EQ(batch.Wait(), 75);  // try again later
  EXPECT_NE(batch.err.find("is open in another program"), std::string::npos) << batch.err;
}

TEST_F(ReliabilityTest, ASecondRunThroughTheServerIsRefusedAndTheFirstGoesOn) {
  ASSERT_FALSE(test::ServerPassword().empty()) << "no test server: run scripts/test-server.sh";
  Seed(20000);  // long enough to outlast the first commit
  const std::string connections = ServerConnections();
  test::ChildProcess first({AVGCOST_BATCH_EXE, "--connections", connections, "--settings", settings.string()});
  first.ReadLines(20);

  std::FILE* out = std::tmpfile();
  std::FILE* err = std::tmpfile();
  EXPECT_EQ(RunBatch({"--connections", connections, "--settings", settings.string()}, out, err), 75);
  std::rewind(err);
  char message[1024] = {};
  std::fread(message, 1, sizeof message - 1, err);
  EXPECT_NE(std::string(message).find("Another average cost reset is running"), std::string::npos) << message;
  std::rewind(out);
  EXPECT_EQ(std::fgetc(out), EOF);  // it wrote nothing
  std::fclose(out);
  std::fclose(err);

  EXPECT_EQ(first.Wait(), 0) << first.err;
  EXPECT_NE(first.out.find("P19999重置OK..6"), std::string::npos);
}

// A stop at any moment of a run through the server, the preparation
// included, ends it within seconds: nothing waits on a cancel that met the
// end of a short statement, and a stop that is not answered drops the
// connection. The triggers are on again every time.
TEST_F(ReliabilityTest, AStopAtAnyMomentThroughTheServerEndsTheRun) {
  ASSERT_FALSE(test::ServerPassword().empty()) << "no test server: run scripts/test-server.sh";
  Seed(3000);
  const std::string connections = ServerConnections();
  ConnectionSettings admin;
  admin.database = test::ServerDatabase(db.Path());
  admin.userName = "SYSDBA";
  admin.password = test::ServerPassword();
  std::mt19937 random(20261216);
  for (int round = 0; round < 8; ++round) {
    const int delayMs = static_cast<int>(random() % 2500);
    SCOPED_TRACE("stopped after " + std::to_string(delayMs) + " ms");
    test::ChildProcess batch({AVGCOST_BATCH_EXE, "--connections", connections, "--settings", settings.string()});
    std::this_thread::sleep_for(std::chrono::milliseconds(delayMs));
    const auto stoppedAt = std::chrono::steady_clock::now();
    batch.Signal(SIGTERM);
    const int status = batch.Wait();
    // A bound on a hang, not a speed: the connection is dropped 10 s after
    // an unanswered stop.
    EXPECT_LT(std::chrono::steady_clock::now() - stoppedAt, std::chrono::seconds(30));
    EXPECT_TRUE(status == 130 || status == 0) << status << batch.err;
    Connection checker(admin);
    std::size_t off = 0;
    checker.Query(
        "SELECT COUNT(*) FROM RDB$TRIGGERS WHERE RDB$TRIGGER_INACTIVE = 1", {}, [](const std::vector<std::string>&) {},
        [&](std::vector<Value>&& row) { off = static_cast<std::size_t>(row[0].number); });
    EXPECT_EQ(off, 0u) << batch.out;
  }
}

// Holds an update of one row in a transaction of its own through the
// server until `release` comes (or `bound` has passed), then commits it.
void LockRowFor(const std::string& database, std::future<void> release, std::chrono::seconds bound,
                std::promise<void>& locked) {
  using namespace Firebird;
  IMaster* master = fb_get_master_interface();
  ThrowStatusWrapper status(master->getStatus());
  IXpbBuilder* dpb = master->getUtilInterface()->getXpbBuilder(&status, IXpbBuilder::DPB, nullptr, 0);
  dpb->insertString(&status, isc_dpb_user_name, "SYSDBA");
  dpb->insertString(&status, isc_dpb_password, test::ServerPassword().c_str());
  IProvider* provider = master->getDispatcher();
  IAttachment* att =
      provider->attachDatabase(&status, database.c_str(), dpb->getBufferLength(&status), dpb->getBuffer(&status));
  ITransaction* tra = att->startTransaction(&status, 0, nullptr);
  att->execute(&status, tra, 0, "UPDATE PRODUCT SET BEFORE_QTY = 10 WHERE PROD_ID = 'P00002'", 3, nullptr, nullptr,
               nullptr, nullptr);
  locked.set_value();
  release.wait_for(bound);
  tra->commit(&status);
  att->detach(&status);
  provider->release();
  dpb->dispose();
  status.dispose();
}

// A row of P00002 held by another transaction until the test lets it go.
class HeldRow {
 public:
  HeldRow(const std::string& database, std::future<void> release, std::chrono::seconds bound) {
    std::promise<void> locked;
    auto isLocked = locked.get_future();
    thread_ = std::thread(LockRowFor, database, std::move(release), bound, std::ref(locked));
    isLocked.wait();
  }
  ~HeldRow() { thread_.join(); }

 private:
  std::thread thread_;
};

// Tells when the run says that it waits for a row another transaction holds.
class WaitWatcher : public test::RecordingObserver {
 public:
  void InfoLine(const std::string& line) override {
    RecordingObserver::InfoLine(line);
    if (!told_ && line.find("(waiting for a row another transaction holds)") != std::string::npos) {
      told_ = true;
      waiting.set_value();
    }
  }
  std::promise<void> waiting;

 private:
  bool told_ = false;
};

ConnectionSettings ServerSettings(const std::string& database) {
  ConnectionSettings settings;
  settings.database = database;
  settings.userName = "SYSDBA";
  settings.password = test::ServerPassword();
  return settings;
}

TEST_F(ReliabilityTest, ALockedRowIsWaitedForAndTheRunGoesOn) {
  ASSERT_FALSE(test::ServerPassword().empty()) << "no test server: run scripts/test-server.sh";
  Seed(5);
  const std::string database = test::ServerDatabase(db.Path());
  WaitWatcher observer;
  // The row is let go only once the run has said that it waits for it.
  HeldRow held(database, observer.waiting.get_future(), std::chrono::seconds(60));

  Connection connection(ServerSettings(database));
  ResetRun run(connection, observer, 0);
  ResetOptions options;
  options.specifiedDateOn = false;
  RunSummary summary = run.Run(options);
  EXPECT_EQ(summary.productsFailed, 0u) << (observer.causes.empty() ? "" : observer.causes[0]);
  const auto waited = std::find_if(observer.info.begin(), observer.info.end(), [](const std::string& line) {
    return line.rfind("P00002 等待其他交易鎖定的資料 (waiting for a row another transaction holds): ", 0) == 0;
  });
  std::string log;
  for (const auto& line : observer.info) log += line + "\n";
  ASSERT_NE(waited, observer.info.end()) << "the run never waited for the row:\n" << log;
  EXPECT_NE(std::find(waited, observer.info.end(), "P00002重置OK..6"), observer.info.end());
  EXPECT_NE(std::find(observer.info.begin(), observer.info.end(), "成本重置完成...!"), observer.info.end());
}

// A stop while the run waits for a locked row cancels the wait: the run
// ends stopped long before the row is let go, the product undone, the
// triggers on.
TEST_F(ReliabilityTest, AStopWhileWaitingForALockedRowTakesEffectAtOnce) {
  ASSERT_FALSE(test::ServerPassword().empty()) << "no test server: run scripts/test-server.sh";
  Seed(5);
  const std::string database = test::ServerDatabase(db.Path());
  std::promise<void> release;
  struct Release {
    std::promise<void>& p;
    ~Release() { p.set_value(); }
  };
  HeldRow held(database, release.get_future(), std::chrono::seconds(20));
  Release letGo{release};  // before `held` joins its thread

  WaitWatcher observer;
  auto waiting = observer.waiting.get_future();
  Connection connection(ServerSettings(database));
  ResetRun run(connection, observer, 0);
  ResetOptions options;
  options.specifiedDateOn = false;
  auto result = std::async(std::launch::async, [&] { return run.Run(options); });
  ASSERT_EQ(waiting.wait_for(std::chrono::seconds(30)), std::future_status::ready);
  // Into the next try's wait for the row.
  std::this_thread::sleep_for(std::chrono::seconds(1));
  run.RequestStop();
  ASSERT_EQ(result.wait_for(std::chrono::seconds(10)), std::future_status::ready) << "the stop waited for the lock";
  RunSummary summary = result.get();
  EXPECT_EQ(summary.end, RunEnd::Stopped);
  EXPECT_EQ(summary.productsFailed, 0u) << (observer.causes.empty() ? "" : observer.causes[0]);
  EXPECT_EQ(summary.productsDone, 2u);
  EXPECT_EQ(observer.info.back(), "stopped after 2 of 5 products");
  Connection check(ServerSettings(database));
  EXPECT_TRUE(InactiveStockTriggers(check).empty());
  StatementRunner runner(check);
  runner.Query({"SELECT COUNT(*) FROM PRODUCT WHERE AVG_COST IS NOT NULL"});
  EXPECT_EQ(runner.FieldText(0), "2");
}

}  // namespace
}  // namespace avgcost
