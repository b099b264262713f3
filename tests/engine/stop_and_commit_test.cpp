// A group's commit tells the truth, and a stop ends a run soon wherever it
// lands: in a large product's read, or in a wait for a row another
// transaction holds.
#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <thread>

#include "db/db_error.h"
#include "engine/run_guard.h"
#include "engine_fixture.h"

namespace avgcost {
namespace {

using namespace std::chrono_literals;

class StopAndCommitTest : public test::EngineTest {
 protected:
  // Two small products, a large one (ResetRun::kLargeProductRows sales), a
  // small one; every master average 5 before the run.
  void SmallThenLarge() {
    for (const std::string id : {"A1", "A2"}) store.Product(id, 1, 1);
    store.Product("Z9", 20000, 2);
    store.Product("ZZ", 1, 1);
    LargeProductSales("Z9");
    db.Exec("UPDATE PRODUCT SET AVG_COST = 5");
  }
};

// The commit mark of every group is refused (a trigger stands in for a
// failing insert, or for a stop that cancelled it): the products are
// reported as not kept, and the database indeed holds none of them, also
// after the run's later units of work and its closing block.
TEST_F(StopAndCommitTest, AGroupWhoseCommitMarkFailsIsUndoneAsReported) {
  for (const std::string id : {"A1", "A2", "A3"}) store.Product(id, 1, 1);
  db.Exec("UPDATE PRODUCT SET AVG_COST = 5");
  {
    RunGuard guard(db.Settings());  // the guard's table, made as a first run makes it
    guard.Claim();
  }
  db.Exec("CREATE EXCEPTION NO_MARK 'no commit mark'");
  db.Exec(
      "CREATE TRIGGER NO_MARK_HERE FOR AVGCOST_RUN_LOCK BEFORE INSERT AS BEGIN "
      "IF (NEW.ID < 0) THEN EXCEPTION NO_MARK; END");
  db.Reconnect();
  ResetRun run(db.Conn(), observer, 0, [this] { return today; });
  run.SetCommitInterval(0ms);  // a group, and a mark, per product
  const RunSummary summary = run.Run(Full());
  EXPECT_EQ(summary.productsFailed, 3u);
  ASSERT_EQ(observer.causes.size(), 3u);
  for (const std::string& cause : observer.causes)
    EXPECT_NE(cause.find("nothing of these products was kept"), std::string::npos) << cause;
  db.Disconnect();
  EXPECT_EQ(db.Text("SELECT COUNT(*) FROM PRODUCT WHERE AVG_COST <> 5"), "0");
  EXPECT_EQ(db.Text("SELECT COUNT(*) FROM TEMP_DAYAVG"), "0");
  EXPECT_EQ(db.TriggerStates(), "0000000");
}

// A stop as the large product begins: its ledger is not read to its end
// (a read of many rows looks at the stop between its rows), and it is
// undone.
TEST_F(StopAndCommitTest, AStopEndsALargeProductsReadBetweenItsRows) {
  SmallThenLarge();
  struct StopAtThird : test::RecordingObserver {
    ResetRun* run = nullptr;
    void ProgressStep() override {
      if (++progress == 3) run->RequestStop();
    }
  } stopper;
  ResetRun run(db.Conn(), stopper, 0, [this] { return today; });
  stopper.run = &run;
  const std::uint64_t before = db.Conn().Stats().rowsFetched;
  const RunSummary summary = run.Run(Full());
  EXPECT_EQ(summary.end, RunEnd::Stopped);
  EXPECT_EQ(summary.productsDone, 2u);
  EXPECT_LT(db.Conn().Stats().rowsFetched - before, ResetRun::kLargeProductRows);
  db.Disconnect();
  EXPECT_DOUBLE_EQ(Avg("A1"), 1);
  EXPECT_DOUBLE_EQ(Avg("Z9"), 5);
}

// A stop from another thread while the run waits for a row another
// transaction holds: the wait ends at once and the run ends stopped.
TEST_F(StopAndCommitTest, AStopFromAnotherThreadEndsAWaitForALockedRow) {
  for (const std::string id : {"A1", "A2"}) store.Product(id, 1, 1);
  db.Exec("UPDATE PRODUCT SET AVG_COST = 5");
  Connection holder(db.Settings());
  holder.BeginWork();
  holder.Execute("UPDATE PRODUCT SET AVG_COST = 4 WHERE PROD_ID = 'A2'", {});
  struct SaysWhenSecondBegins : test::RecordingObserver {
    std::promise<void> second;
    void ProgressStep() override {
      if (++progress == 2) second.set_value();
    }
  } watcher;
  std::future<void> secondBegun = watcher.second.get_future();
  ResetRun run(db.Conn(), watcher, 0, [this] { return today; });
  auto running = std::async(std::launch::async, [&] { return run.Run(Full()); });
  secondBegun.wait();
  std::this_thread::sleep_for(500ms);  // A2 waits for its master row now
  run.RequestStop();
  const RunSummary summary = running.get();
  holder.RollbackWork();
  EXPECT_EQ(summary.end, RunEnd::Stopped);
  EXPECT_EQ(summary.productsDone, 1u);
  // Stopped inside the wait, not after it ran out (which says so).
  for (const std::string& line : watcher.info)
    EXPECT_EQ(line.find("等待其他交易鎖定的資料"), std::string::npos) << line;
  db.Disconnect();
  EXPECT_DOUBLE_EQ(Avg("A1"), 1);
  EXPECT_DOUBLE_EQ(Avg("A2"), 5);
}

}  // namespace
}  // namespace avgcost
