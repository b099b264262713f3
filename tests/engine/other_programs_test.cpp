// The suite's other programs beside a run: named as it begins (never the
// run's own attachments), what they wrote while the stock triggers were
// off said at its end, and a row they update never held for a whole group.
#include <atomic>
#include <chrono>
#include <optional>
#include <thread>

#include "db/db_error.h"
#include "db/statement_runner.h"
#include "engine/other_programs.h"
#include "engine_fixture.h"

namespace avgcost::test {
namespace {

struct OthersObserver : RecordingObserver {
  std::vector<AttachmentsSeen> attached;
  std::vector<WritesWhileTriggersOff> wrote;
  std::function<void()> atFirstProduct;
  void OthersAttached(const AttachmentsSeen& seen) override { attached.push_back(seen); }
  void OthersWrote(const WritesWhileTriggersOff& writes) override { wrote.push_back(writes); }
  void ProgressStep() override {
    if (progress++ == 0 && atFirstProduct) atFirstProduct();
  }
};

class OtherProgramsTest : public EngineTest {
 protected:
  // A program of the suite: an attachment of its own, open before the run.
  std::int64_t Attach(std::optional<Connection>& till) {
    till.emplace(db.Settings());
    return AttachmentId(*till);
  }
};

TEST_F(OtherProgramsTest, ARunNamesTheOtherProgramsAttachedAndNeverItsOwnAttachments) {
  store.Product("P1", 1, 1);
  db.Disconnect();  // the test's own checking attachment would be another program
  for (const bool preview : {false, true}) {
    for (const bool tillAttached : {false, true}) {
      SCOPED_TRACE(std::string(preview ? "preview, " : "run, ") + (tillAttached ? "a till attached" : "alone"));
      std::optional<Connection> till;
      const std::int64_t tillId = tillAttached ? Attach(till) : 0;
      OthersObserver seen;
      ResetRun run(db.Conn(), seen, 0, [this] { return today; });
      ResetOptions o = Full();
      o.preview = preview;
      run.Run(o);
      ASSERT_EQ(seen.attached.size(), 1u);
      EXPECT_TRUE(seen.attached[0].complete);
      ASSERT_EQ(seen.attached[0].others.size(), tillAttached ? 1u : 0u) << seen.attached[0].Names();
      if (tillAttached) {
        EXPECT_EQ(seen.attached[0].others[0].id, tillId);
        EXPECT_EQ(seen.attached[0].others[0].user, "SYSDBA");
        EXPECT_EQ(seen.attached[0].others[0].attachedSince.size(), 19u);
      }
      EXPECT_TRUE(seen.wrote.empty());
    }
  }
}

// A till's sale inserted while the triggers are off did not move its stock:
// the run says so at its end, with the rows; a till that wrote nothing is
// no news.
TEST_F(OtherProgramsTest, RowsAnotherProgramWroteWhileTheTriggersWereOffAreSaidAtTheEnd) {
  for (const std::string id : {"P1", "P2"}) store.Product(id, 1, 1);
  db.Disconnect();
  for (const int sales : {0, 2}) {
    SCOPED_TRACE(std::to_string(sales) + " sales while the triggers are off");
    std::optional<Connection> till;
    const std::int64_t tillId = Attach(till);
    OthersObserver seen;
    seen.atFirstProduct = [&] {
      StatementRunner runner(*till);
      for (int i = 0; i < sales; ++i)
        runner.Execute({"INSERT INTO SAL_SUB (PROD_ID, BILL_DATE, KEYINTIME, FLAG, QTY, GIVE_QTY, AMT) "
                        "VALUES ('P1', '2024/03/03', :K, '銷貨', 1, 0, 1)"},
                       {{"K", Big5Text("TILL" + std::to_string(i))}});
    };
    ResetRun run(db.Conn(), seen, 0, [this] { return today; });
    run.Run(Full());
    if (sales == 0) {
      EXPECT_TRUE(seen.wrote.empty());
      continue;
    }
    ASSERT_EQ(seen.wrote.size(), 1u);
    const WritesWhileTriggersOff& wrote = seen.wrote[0];
    EXPECT_TRUE(wrote.known);
    ASSERT_EQ(wrote.writers.size(), 1u);
    EXPECT_EQ(wrote.writers[0].who.id, tillId);
    EXPECT_EQ(wrote.writers[0].who.inserts, 2u);
    EXPECT_EQ(wrote.Rows(), 2u);
    const std::string line = OthersWroteLine(wrote);
    EXPECT_NE(line.find("wrote rows while the stock triggers were off"), std::string::npos) << line;
    EXPECT_NE(line.find("SYSDBA"), std::string::npos) << line;
  }
}

// While a till is attached the run commits in short groups: the till's
// update of a product the run has just rewritten waits a moment, not for
// the run's whole group (here as long as the run).
TEST_F(OtherProgramsTest, ATillsUpdateOfARewrittenProductWaitsOnlyAMomentForASharedRun) {
  SeedProducts(db, 300);
  db.Disconnect();
  std::optional<Connection> till;
  Attach(till);
  struct SlowRun : OthersObserver {
    std::atomic<bool> written{false};
    void ProgressStep() override { std::this_thread::sleep_for(std::chrono::milliseconds(10)); }
    void ProductPending(const ProductResult& result) override {
      if (result.productId == "P00010") written = true;
    }
  } slow;
  std::thread running([&] {
    ResetRun run(db.Conn(), slow, 0, [this] { return today; });
    run.SetAloneGroupLength(std::chrono::seconds(30));  // alone, the whole run is one group
    run.Run(Full());
  });
  while (!slow.written) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  const auto start = std::chrono::steady_clock::now();
  try {
    till->BeginWork(20);
    till->Execute("UPDATE PRODUCT SET AVG_COST = AVG_COST WHERE PROD_ID = 'P00010'", {});
  } catch (const LockConflictError&) {
    // The run's version came first: the till tries again, as it would.
  }
  const auto waited = std::chrono::steady_clock::now() - start;
  till->RollbackWork();
  running.join();
  EXPECT_LT(waited, std::chrono::milliseconds(1500))
      << std::chrono::duration_cast<std::chrono::milliseconds>(waited).count() << " ms";
  EXPECT_EQ(db.Text("SELECT COUNT(*) FROM PRODUCT WHERE AVG_COST = 6"), "300");
}

}  // namespace
}  // namespace avgcost::test
