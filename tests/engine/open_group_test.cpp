// The open group: a commit that fails never leaves the loop acting on a
// product that is not there, and a stop inside a product's writes undoes it.
#include <gtest/gtest.h>

#include <algorithm>
#include <stdexcept>

#include "db/db_error.h"
#include "engine/product_group.h"
#include "engine_fixture.h"
#include "support/cutting_proxy.h"
#include "support/test_files.h"

namespace avgcost {
namespace {

using Lines = std::vector<std::string>;

class OpenGroupTest : public test::EngineTest {
 protected:
  std::string RunAttachment() {
    StatementRunner probe(db.Conn());
    probe.Query({"SELECT CURRENT_CONNECTION AS ID FROM RDB$DATABASE"});
    return FromBig5(probe.FieldText("ID"));
  }
};

// Lines of a product asked for when none is in progress: an error of the
// program, raised, never a read past the end of the group.
TEST(ProductGroupTest, OperationsWithoutAProductInProgressRaise) {
  test::RecordingObserver out;
  ProductGroup group(out);
  group.BeginProduct("P1");
  group.ProductDone({}, "P1 failed");
  group.BeginProduct("P2");
  group.SetAsideCurrent();
  group.CommitFailed("lost");  // the early commit before P2 failed
  EXPECT_THROW(group.ProductFailed({}, "P2 failed", "lost"), std::logic_error);
  EXPECT_THROW(group.InfoLine("P2重置OK.."), std::logic_error);
  EXPECT_THROW(group.MarkFinishing(), std::logic_error);
  group.TakeBackCurrent();
  group.ProductFailed({}, "P2 failed", "lost");  // back in place: it fails as any product
  group.Committed();
  EXPECT_EQ(out.errors, (Lines{"P1 failed", "P2 failed"}));
}

// A group lasts ten times its last commit, within its bounds, embedded or
// through a server.
TEST(GroupLength, TenTimesTheLastCommitWithinItsBounds) {
  using ms = std::chrono::milliseconds;
  const std::pair<ms, ms> cases[] = {
      {ms(0), ms(500)}, {ms(100), ms(1000)}, {ms(2000), ms(20000)}, {ms(6000), ms(30000)}};
  for (const auto& [commit, group] : cases) EXPECT_EQ(ResetRun::NextGroupLength(commit), group) << commit.count();
}

// The connection goes at the commit made for a large product: the products
// before it and the large one fail, each once, and the run ends as lost.
TEST_F(OpenGroupTest, ALostConnectionAtTheCommitBeforeALargeProduct) {
  SmallThenLarge();
  struct CutAtFirstCommit : test::RecordingObserver {
    test::TestDatabase* db = nullptr;
    std::string attachment;
    void Committing(std::size_t) override {
      if (!attachment.empty()) db->Exec("DELETE FROM MON$ATTACHMENTS WHERE MON$ATTACHMENT_ID = " + attachment);
      attachment.clear();
    }
  } cutter;
  cutter.db = &db;
  cutter.attachment = RunAttachment();
  ResetRun run(db.Conn(), cutter, 0, [] { return CalendarDate{2024, 3, 3}; });
  run.SetCommitInterval(std::chrono::milliseconds::max());
  EXPECT_THROW(run.Run(Full()), ConnectionLostError);
  EXPECT_EQ(cutter.errors.size(), 3u);  // A1, A2 undone; Z9 failed with them
  ASSERT_EQ(cutter.results.size(), 3u);
  for (const ProductResult& r : cutter.results) EXPECT_EQ(r.outcome, ProductOutcome::Failed) << r.productId;
  ASSERT_EQ(cutter.ended.size(), 1u);
  EXPECT_EQ(cutter.ended[0].end, RunEnd::ConnectionLost);
  EXPECT_EQ(cutter.ended[0].productsDone, 0u);
  EXPECT_EQ(db.TriggerStates(), "0000000");
  EXPECT_EQ(db.Text("SELECT COUNT(*) FROM PRODUCT WHERE AVG_COST <> 5"), "0");
}

// A stop that comes once a large product's ledger is walked, as its writes
// begin: the product is undone, not written to the end and kept; embedded
// and through the server alike.
TEST_F(OpenGroupTest, AStopAsALargeProductsWritesBeginUndoesIt) {
  SmallThenLarge();
  for (const bool server : {false, true}) {
    SCOPED_TRACE(server ? "through the server" : "embedded");
    ConnectionSettings settings = db.Settings();
    if (server) {
      ASSERT_FALSE(test::ServerPassword().empty()) << "no test server: run scripts/test-server.sh";
      db.Exec("UPDATE PRODUCT SET AVG_COST = 5");  // as before the embedded run
      db.Exec("DELETE FROM TEMP_DAYAVG");
      db.Disconnect();  // the server takes the file from here on
      settings.database = test::ServerDatabase(db.Path());
      settings.userName = "SYSDBA";
      settings.password = test::ServerPassword();
    }
    struct StopAtFirstCommit : test::RecordingObserver {
      ResetRun* run = nullptr;
      void Committing(std::size_t) override { run->RequestStop(); }
    } stopper;
    RunSummary summary;
    {
      Connection connection(settings);
      ResetRun run(connection, stopper, 0, [] { return CalendarDate{2024, 3, 3}; });
      stopper.run = &run;
      run.SetCommitInterval(std::chrono::milliseconds::max());
      ResetOptions o = Full();
      o.historyOn = true;
      summary = run.Run(o);
    }
    EXPECT_EQ(summary.end, RunEnd::Stopped);
    EXPECT_EQ(summary.productsDone, 2u);
    Connection check(settings);
    auto text = [&](const std::string& sql) { return FromBig5(test::AllRows(check, sql).at(0).at(0).AsText()); };
    EXPECT_EQ(text("SELECT AVG_COST FROM PRODUCT WHERE PROD_ID = 'A1'"), "1");
    EXPECT_EQ(text("SELECT AVG_COST FROM PRODUCT WHERE PROD_ID = 'Z9'"), "5");  // undone
    EXPECT_EQ(text("SELECT COUNT(*) FROM SAL_SUB WHERE AVG_COST IS NOT NULL AND AVG_COST <> 0"), "0");
    EXPECT_EQ(text("SELECT COUNT(*) FROM TEMP_DAYAVG WHERE PROD_ID = 'Z9'"), "0");
    EXPECT_EQ(text("SELECT COUNT(*) FROM CARRY_LIST"), "0");
    EXPECT_EQ(stopper.info.back(), "stopped after 2 of 4 products");
    EXPECT_TRUE(stopper.errors.empty());
  }
}

// Through the server: the answer to the last commit never comes back. The
// run finds out that the database kept the group, reconnects and ends as a
// complete run, its products reported as reset, as they are.
TEST_F(OpenGroupTest, ACommitWhoseAnswerIsLostIsFoundOutThroughTheServer) {
  ASSERT_FALSE(test::ServerPassword().empty()) << "no test server: run scripts/test-server.sh";
  for (const std::string id : {"P1", "P2", "P3"}) store.Product(id, 1, 1);
  db.Exec("UPDATE PRODUCT SET AVG_COST = 5");
  db.Disconnect();  // the server takes the file from here on
  const char* port = std::getenv("AVGCOST_TEST_PORT");
  test::CuttingProxy proxy(port && *port ? std::atoi(port) : 3057);
  ConnectionSettings settings;
  settings.database = proxy.Database(db.Path());
  settings.userName = "SYSDBA";
  settings.password = test::ServerPassword();
  struct LoseTheCommitsAnswer : test::RecordingObserver {
    test::CuttingProxy* proxy = nullptr;
    void Committing(std::size_t) override { proxy->CutAfterNextRequest(); }
  } observer;
  observer.proxy = &proxy;
  RunSummary summary;
  {
    Connection connection(settings);
    ResetRun run(connection, observer, 0, [] { return CalendarDate{2024, 3, 3}; });
    run.SetCommitInterval(std::chrono::milliseconds::max());
    summary = run.Run(Full());
  }
  EXPECT_TRUE(proxy.Cut());
  EXPECT_EQ(summary.end, RunEnd::Complete);
  EXPECT_EQ(summary.productsDone, 3u);
  EXPECT_EQ(summary.productsFailed, 0u);
  ASSERT_EQ(observer.results.size(), 3u);
  for (const ProductResult& r : observer.results) EXPECT_EQ(r.outcome, ProductOutcome::Reset) << r.productId;
  EXPECT_TRUE(observer.errors.empty());
  settings.database = test::ServerDatabase(db.Path());
  Connection check(settings);
  EXPECT_EQ(test::AllRows(check, "SELECT COUNT(*) FROM PRODUCT WHERE AVG_COST <> 1").at(0).at(0).number, 0);
  EXPECT_EQ(test::AllRows(check, "SELECT COUNT(*) FROM CARRY_LIST").at(0).at(0).number, 1);
}

}  // namespace
}  // namespace avgcost
