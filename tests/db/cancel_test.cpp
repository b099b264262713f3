// Cancels from another thread: one counts only for the statement it was
// sent for, none reaches a shielded step, and a long read ends between its
// rows once it is asked to stop.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "db/db_error.h"
#include "support/test_database.h"

namespace avgcost {
namespace {

using namespace std::chrono_literals;

class CancelTest : public ::testing::Test {
 protected:
  void SetUp() override { db.Exec("CREATE TABLE CANCEL_ROWS (ID INTEGER NOT NULL PRIMARY KEY, N INTEGER)"); }
  test::TestDatabase db;
};

// Cancels fired as fast as they go while short statements and commits run:
// a statement may end cancelled, a commit never does, and no cancel is
// left over for a later call.
TEST_F(CancelTest, ACancelNeverReachesACommitOrALaterStatement) {
  Connection& connection = db.Conn();
  std::atomic<bool> done{false};
  std::atomic<int> sent{0};
  std::thread canceller([&] {
    while (!done.load())
      if (connection.CancelRunningStatement()) ++sent;
  });
  int cancelled = 0, commits = 0;
  const auto until = std::chrono::steady_clock::now() + 1500ms;
  for (int id = 0; std::chrono::steady_clock::now() < until; ++id) {
    connection.BeginWork();
    try {
      connection.Execute("INSERT INTO CANCEL_ROWS (ID, N) VALUES (:ID, 1)", {{"ID", static_cast<double>(id)}});
    } catch (const CancelledError&) {
      ++cancelled;
    }
    EXPECT_NO_THROW(connection.CommitWork()) << "commit " << commits;
    ++commits;
  }
  done.store(true);
  canceller.join();
  EXPECT_GT(sent.load(), 0);
  EXPECT_LE(cancelled, sent.load());
  // Nothing left over: with the canceller gone, statements and commits pass.
  for (int i = 0; i < 20; ++i) {
    EXPECT_NO_THROW(connection.Execute("UPDATE CANCEL_ROWS SET N = N + 1 WHERE ID = 0", {}));
  }
}

// A shielded step is not cancelled, however long it waits.
TEST_F(CancelTest, AShieldedStatementIsNotCancelled) {
  db.Exec("INSERT INTO CANCEL_ROWS (ID, N) VALUES (1, 1)");
  Connection holder(db.Settings());
  holder.BeginWork();
  holder.Execute("UPDATE CANCEL_ROWS SET N = 2 WHERE ID = 1", {});
  Connection& connection = db.Conn();
  std::atomic<bool> cancelSent{false};
  std::thread canceller([&] {
    std::this_thread::sleep_for(400ms);
    cancelSent = connection.CancelRunningStatement(100ms);
  });
  connection.BeginWork(2);
  {
    const Connection::CancelShield shield(connection);
    try {
      connection.Execute("UPDATE CANCEL_ROWS SET N = 3 WHERE ID = 1", {});
      ADD_FAILURE() << "the row was held";
    } catch (const DbError& e) {
      const auto* conflict = dynamic_cast<const LockConflictError*>(&e);
      EXPECT_TRUE(conflict && conflict->TimedOut()) << e.what();  // waited out, not cancelled
    }
  }
  canceller.join();
  connection.RollbackWork();
  holder.RollbackWork();
  EXPECT_FALSE(cancelSent.load());
}

// A stop asked for during a long read ends it at its next rows.
TEST_F(CancelTest, AFetchStopEndsALongReadBetweenItsRows) {
  Connection& connection = db.Conn();
  std::size_t rows = 0;
  connection.SetFetchStop([&] { return rows >= 300; });
  EXPECT_THROW(connection.Query(
                   "WITH RECURSIVE N AS (SELECT 0 AS I FROM RDB$DATABASE UNION ALL "
                   "SELECT I + 1 FROM N WHERE I < 99) SELECT A.I FROM N A CROSS JOIN N B",
                   {}, [](const std::vector<std::string>&) {}, [&](std::vector<Value>&&) { ++rows; }),
               CancelledError);
  EXPECT_GE(rows, 300u);
  EXPECT_LT(rows, 1000u);
  connection.SetFetchStop({});
  rows = 0;
  connection.Query(
      "SELECT 1 FROM RDB$DATABASE", {}, [](const std::vector<std::string>&) {}, [&](std::vector<Value>&&) { ++rows; });
  EXPECT_EQ(rows, 1u);
}

}  // namespace
}  // namespace avgcost
