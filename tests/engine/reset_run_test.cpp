// The run's driver: its lines and their order, the run record, the
// additional-cost clean-up, the stocktake date, the triggers and the
// per-product error handling.
#include <filesystem>

#include "db/db_error.h"
#include "db/statement_runner.h"
#include "engine/calendar.h"
#include "engine/run_guard.h"
#include "engine/suite_schema.h"
#include "engine_fixture.h"
#include "settings/big5.h"

namespace avgcost {
namespace {

using Lines = std::vector<std::string>;

class ResetRunTest : public test::EngineTest {
 protected:
  bool HasTable(const std::string& table) {
    return db.Text("SELECT COUNT(*) FROM RDB$RELATIONS WHERE RDB$RELATION_NAME = '" + table + "'") != "0";
  }
};

TEST_F(ResetRunTest, EmptySelectionStillClosesAndRecordsTheRun) {
  RunSummary summary = Run(Full());
  EXPECT_EQ(summary.products, 0u);
  EXPECT_EQ(observer.progressMax, 0u);
  EXPECT_EQ(observer.info, (Lines{"STEP6..ok", "成本重置完成...!", "STEP7..ok", "STEP8..ok"}));
  auto rows = db.Rows("SELECT YM_ID, TABLE_NAME, INI_DATE, END_DATE, NEXT_DATE, CHG_DATE FROM CARRY_LIST");
  ASSERT_EQ(rows.size(), 1u);
  EXPECT_EQ(rows[0][0].AsText(), "240303");
  EXPECT_EQ(FromBig5(rows[0][1].AsText()), "平均成本重置");
  EXPECT_EQ(rows[0][2].AsText(), "2024/03/03");
  EXPECT_EQ(rows[0][3].AsText(), "2024/03/03");
  EXPECT_EQ(rows[0][4].AsText(), "2024/02/27");
  EXPECT_EQ(rows[0][5].AsText(), "2024/03/03");
  Run(Full());  // the same day again replaces the record
  EXPECT_EQ(db.Text("SELECT COUNT(*) FROM CARRY_LIST"), "1");
  today = {2024, 3, 1};  // across a month and a leap day
  Run(Full());
  EXPECT_EQ(db.Text("SELECT NEXT_DATE FROM CARRY_LIST WHERE YM_ID = '240301'"), "2024/02/25");
}

TEST_F(ResetRunTest, SpecifiedDateLeavesCarryListUntouched) {
  ResetOptions o;  // the window's defaults: specified date on
  o.specifiedDate = "2024/03/01";
  Run(o);
  EXPECT_EQ(observer.info.back(), "成本重置完成...!");
  EXPECT_EQ(db.Text("SELECT COUNT(*) FROM CARRY_LIST"), "0");
}

TEST_F(ResetRunTest, ProductLinesInOrderWithProgress) {
  store.Product("A9", 10, 5);
  store.Product("A10", 2, 1.23456);
  store.Product("NS", 1, 1, "N");
  Run(Full());
  EXPECT_EQ(observer.info, (Lines{"A10重置中..", "A10重置OK..1.235", "A9重置中..", "A9重置OK..5", "STEP6..ok",
                                  "成本重置完成...!", "STEP7..ok", "STEP8..ok"}));
  EXPECT_EQ(observer.progressMax, 2u);
  EXPECT_EQ(observer.progress, 2u);
  EXPECT_DOUBLE_EQ(Avg("A10"), 1.235);
}

// A walked product is told at once, as waiting, so the front ends can show
// it long before the group's commit; its lines and its finish come only
// after the commit that keeps it.
TEST_F(ResetRunTest, AWalkedProductIsToldAtOnceAndReportedAfterItsCommit) {
  store.Product("A9", 10, 5);
  store.Product("A10", 2, 1.23456);
  struct Events : test::RecordingObserver {
    Lines seen;
    void InfoLine(const std::string& line) override {
      if (line.find("OK..") != std::string::npos) seen.push_back(line);
    }
    void ProgressStep() override { seen.push_back("step"); }
    void ProductPending(const ProductResult& r) override { seen.push_back("waiting " + r.productId); }
    void Committing(std::size_t count) override { seen.push_back("commit " + std::to_string(count)); }
    void ProductFinished(const ProductResult& r) override { seen.push_back("finished " + r.productId); }
  } events;
  db.Disconnect();  // alone: the test's own checking attachment would make the run commit each product
  ResetRun run(db.Conn(), events, 0);
  run.Run(Full());
  EXPECT_EQ(events.seen, (Lines{"step", "waiting A10", "step", "waiting A9", "commit 2", "A10重置OK..1.235",
                                "finished A10", "A9重置OK..5", "finished A9"}));
}

TEST_F(ResetRunTest, AddCostCleanUpRunsFirstEvenWhenTheStocktakeDateFails) {
  db.Insert("INSTORAGE_SUB", {{"PROD_ID", "P"}, {"ADD_COST", std::nullopt}, {"ADD_AMT", std::nullopt}});
  db.Insert("INSTORAGEBK_SUB", {{"PROD_ID", "P"}, {"ADD_COST", std::nullopt}, {"ADD_AMT", std::nullopt}});
  store.StocktakeDocument("2024/02/30");  // a document whose date is no date
  ResetOptions o = Full(ResetMode::AddCost);
  o.stocktakeOn = true;
  o.stocktakeText = "2024/02/30";
  EXPECT_THROW(Run(o), RunError);
  EXPECT_EQ(db.Text("SELECT COUNT(*) FROM INSTORAGE_SUB WHERE ADD_COST = 0 AND ADD_AMT = 0"), "1");
  EXPECT_EQ(db.Text("SELECT COUNT(*) FROM INSTORAGEBK_SUB WHERE ADD_COST = 0 AND ADD_AMT = 0"), "1");
  EXPECT_EQ(db.TriggerStates(), "0000000");
  EXPECT_TRUE(observer.info.empty());  // no closing block
}

TEST_F(ResetRunTest, GeneralModeLeavesNullAdditionalCosts) {
  db.Insert("INSTORAGE_SUB", {{"PROD_ID", "P"}, {"ADD_COST", std::nullopt}});
  Run(Full());
  EXPECT_EQ(db.Text("SELECT COUNT(*) FROM INSTORAGE_SUB WHERE ADD_COST IS NULL"), "1");
}

TEST_F(ResetRunTest, StocktakeDateSettledOrCleared) {
  store.StocktakeDocument("2024/06/30");
  ResetOptions o = Full();
  o.stocktakeOn = true;
  o.stocktakeText = "2024/06/30";
  {
    ResetRun run(db.Conn(), observer, 0, [] { return CalendarDate{2024, 7, 1}; });
    run.Run(o);
    EXPECT_EQ(run.StocktakeDate(), "2024/06/30");
    EXPECT_FALSE(observer.stocktakeCleared);
    o.stocktakeText = "2024/06/29";
    run.Run(o);
    EXPECT_EQ(run.StocktakeDate(), "");
    EXPECT_TRUE(observer.stocktakeCleared);
  }
}

TEST_F(ResetRunTest, TriggersAreOnAgainAfterAFailureBeforeTheLoop) {
  // Emptying the work table fails, after the triggers were switched off.
  db.Exec("CREATE TABLE TEMP_DAYAVG (PROD_ID VARCHAR(20), CHG_DATE VARCHAR(10), AVG_COST DOUBLE PRECISION)");
  db.Exec("CREATE EXCEPTION KEEP_ROWS 'kept'");
  db.Exec("CREATE TRIGGER TEMP_DAYAVG_KEEP FOR TEMP_DAYAVG BEFORE DELETE AS BEGIN EXCEPTION KEEP_ROWS; END");
  db.Exec("INSERT INTO TEMP_DAYAVG VALUES ('X', '2024/01/01', 1)");
  EXPECT_THROW(Run(Full()), DbError);
  EXPECT_EQ(db.TriggerStates(), "0000000");
  EXPECT_TRUE(observer.info.empty());
  EXPECT_EQ(db.Text("SELECT COUNT(*) FROM CARRY_LIST"), "0");
}

TEST_F(ResetRunTest, ATriggerThatCannotBeSwitchedOffFailsTheRunAndSwitchesTheOthersBackOn) {
  // Someone lets one trigger be switched on, but not off.
  db.Exec("CREATE EXCEPTION NOT_NOW 'not now'");
  db.Exec(
      "CREATE TRIGGER KEEP_POS_ON BEFORE ALTER TRIGGER AS BEGIN "
      "IF (RDB$GET_CONTEXT('DDL_TRIGGER', 'OBJECT_NAME') = 'POS_SUBUPDATE' "
      "AND RDB$GET_CONTEXT('DDL_TRIGGER', 'SQL_TEXT') CONTAINING 'INACTIVE') THEN EXCEPTION NOT_NOW; END");
  ResetRun run(db.Conn(), observer, 0, [this] { return today; });
  EXPECT_THROW(run.Run(Full()), DbError);
  EXPECT_EQ(db.TriggerStates(), "0000000");
  // None is off, so none is said to be.
  EXPECT_FALSE(run.TriggersLeftOff()) << run.TriggersLeftOffText();
}

// A database that lacks what the run's statements name is refused before
// anything is made, changed or read: no guard table, no work table, no
// trigger switched, no product walked; a preview likewise.
TEST_F(ResetRunTest, ADatabaseOfAnotherKindIsRefusedBeforeAnythingIsMade) {
  store.Product("P1", 1, 1);
  struct Case {
    const char* change;
    std::vector<SchemaLack> missing;
  };
  using Kind = SchemaLack::Kind;
  const Case cases[] = {
      {"DROP TRIGGER SAL_SUBWTSTORY2", {{Kind::Trigger, "SAL_SUBWTSTORY2"}}},
      {"ALTER TABLE PRODUCT DROP STOCK_QTY", {{Kind::Column, "PRODUCT.STOCK_QTY"}, {Kind::Trigger, "SAL_SUBWTSTORY2"}}},
      {"DROP TABLE CARRY_LIST",
       {{Kind::Column, "PRODUCT.STOCK_QTY"}, {Kind::Table, "CARRY_LIST"}, {Kind::Trigger, "SAL_SUBWTSTORY2"}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.change);
    db.Exec(c.change);  // each case lacks what the ones before it lack too
    for (const bool preview : {false, true}) {
      observer = {};
      ResetOptions o = Full();
      o.preview = preview;
      try {
        Run(o);
        ADD_FAILURE() << "the run was not refused";
      } catch (const NotTheSuitesDatabase& e) {
        EXPECT_EQ(e.Missing(), c.missing);
        EXPECT_NE(std::string(e.what()).find("this is not the suite's database (missing: "), std::string::npos)
            << e.what();
      }
      EXPECT_FALSE(HasTable(RunGuard::kTable));
      EXPECT_FALSE(HasTable("TEMP_DAYAVG"));
      EXPECT_EQ(db.TriggerStates(), "?000000");
      EXPECT_EQ(observer.progressMax, 999u) << "no product was selected";
      EXPECT_TRUE(observer.ended.empty());
    }
  }
}

TEST_F(ResetRunTest, ATriggerThatCannotBeSwitchedOnIsNamed) {
  store.Product("P1", 1, 1);
  // Someone lets one trigger be switched off, but not on again.
  db.Exec("CREATE EXCEPTION NOT_NOW 'not now'");
  db.Exec(
      "CREATE TRIGGER KEEP_POS_OFF BEFORE ALTER TRIGGER AS BEGIN "
      "IF (RDB$GET_CONTEXT('DDL_TRIGGER', 'OBJECT_NAME') = 'POS_SUBUPDATE' "
      "AND RDB$GET_CONTEXT('DDL_TRIGGER', 'SQL_TEXT') NOT CONTAINING 'INACTIVE') THEN EXCEPTION NOT_NOW; END");
  test::RecordingObserver forbid;
  ResetRun run(db.Conn(), forbid, 0, [this] { return today; });
  EXPECT_THROW(run.Run(Full()), DbError);
  EXPECT_EQ(db.TriggerStates(), "0001000");
  EXPECT_EQ(run.TriggersLeftOffText(), "the stock trigger POS_SUBUPDATE is still switched off");
  ASSERT_FALSE(forbid.info.empty());
  EXPECT_NE(forbid.info.back().find("POS_SUBUPDATE"), std::string::npos) << forbid.info.back();
}

TEST_F(ResetRunTest, FailingProductIsLoggedAndTheNextOneRuns) {
  store.Product("P001", 0, 1);
  store.Product("P002", 0, 1);
  store.Purchase("P001", "2024/05/02", "240502-090000 001", 10, 12);
  store.Purchase("P002", "2024/05/02", "240502-090000 002", 10, 12);
  // The day's average of P001 cannot be stored.
  db.Exec("CREATE TABLE TEMP_DAYAVG (PROD_ID VARCHAR(20), CHG_DATE VARCHAR(10), AVG_COST DOUBLE PRECISION)");
  db.Exec("CREATE EXCEPTION NO_P001 'P001 refused'");
  db.Exec(
      "CREATE TRIGGER TEMP_DAYAVG_P001 FOR TEMP_DAYAVG BEFORE INSERT AS BEGIN "
      "IF (NEW.PROD_ID = 'P001') THEN EXCEPTION NO_P001; END");
  const int hits = db.TriggerHits();
  RunSummary summary = Run(Full());
  EXPECT_EQ(observer.errors, Lines{"P001.............進貨,2024/05/02,數量:10,金額:120"});
  EXPECT_NE(observer.causes[0].find("NO_P001"), std::string::npos);
  EXPECT_EQ(observer.info, (Lines{"P001重置中..", "P002重置中..", "P002重置OK..12", "STEP6..ok", "成本重置完成...!",
                                  "STEP7..ok", "STEP8..ok"}));
  EXPECT_EQ(summary.productsFailed, 1u);
  EXPECT_TRUE(db.Scalar("SELECT AVG_COST FROM PRODUCT WHERE PROD_ID = 'P001'").IsNull());
  EXPECT_EQ(db.TriggerStates(), "0000000");
  EXPECT_EQ(db.TriggerHits(), hits);  // the run's writes fired none of them
}

TEST_F(ResetRunTest, ALedgerThatCannotLoadFailsOnlyItsProduct) {
  store.Product("P1", 1, 1);
  store.Product("P2", 1, 1);
  // Transfers that cannot be read for any product (a table missing is
  // refused before the run: see ADatabaseOfAnotherKindIsRefusedBeforeAnythingIsMade).
  db.Exec("DROP TABLE TRNOUT_SUB");
  db.Exec(
      "CREATE VIEW TRNOUT_SUB (MASTERBILLID, KEYINTIME, PROD_ID, BILL_DATE, FLAG, QTY, AMT) AS SELECT "
      "CAST('B' AS VARCHAR(20)), CAST('K' AS VARCHAR(20)), PROD_ID, CAST('2024/01/01' AS VARCHAR(10)), "
      "CAST('X' AS VARCHAR(10)), 1 / 0, 0 FROM PRODUCT");
  RunSummary summary = Run(Full());
  EXPECT_EQ(observer.errors, (Lines{"P1.............,,數量:,金額:", "P2.............,,數量:,金額:"}));
  for (const std::string said : {"loading the ledger of product P1", "divide by zero"})
    EXPECT_NE(observer.causes[0].find(said), std::string::npos) << observer.causes[0];
  EXPECT_EQ(summary.productsFailed, 2u);
  EXPECT_EQ(observer.info.back(), "STEP8..ok");
}

TEST_F(ResetRunTest, NullValuesFailTheirProductOnly) {
  db.Insert("PRODUCT", {{"PROD_ID", "A"}, {"STOCK_QTY", "Y"}, {"BEFORE_QTY", 1.0}, {"FIRST_COST", std::nullopt}});
  db.Insert("PRODUCT", {{"PROD_ID", "B"}, {"STOCK_QTY", "Y"}, {"BEFORE_QTY", std::nullopt}, {"FIRST_COST", 1.0}});
  store.Product("C", 1, 2);
  Run(Full());
  EXPECT_EQ(observer.errors,
            (Lines{"A.............期初,2000/01/01,數量:1,金額:", "B.............期初,2000/01/01,數量:,金額:"}));
  EXPECT_DOUBLE_EQ(Avg("C"), 2);
}

TEST_F(ResetRunTest, UnknownCostBasisIsRefusedBeforeAnyWrite) {
  db.Insert("INSTORAGE_SUB", {{"PROD_ID", "P"}, {"ADD_COST", std::nullopt}});
  try {
    Run(Full(ResetMode::AddCost), 2);
    FAIL();
  } catch (const RunError& e) {
    EXPECT_NE(std::string(e.what()).find("Cost_Tax holds 2"), std::string::npos);
  }
  EXPECT_EQ(db.Text("SELECT COUNT(*) FROM INSTORAGE_SUB WHERE ADD_COST IS NULL"), "1");
  EXPECT_EQ(db.TriggerStates(), "0000000");
}

TEST_F(ResetRunTest, WorkTableKeepsOnlyStockedProductsAfterTheRun) {
  store.Product("Y1", 0, 1);
  store.Purchase("Y1", "2024/01/02", "K1", 1, 3);
  Run(Full());
  db.Exec("UPDATE PRODUCT SET STOCK_QTY = 'N'");
  db.Exec("INSERT INTO TEMP_DAYAVG VALUES ('Y1', '2024/01/03', 3)");
  ResetOptions o = Single("Y1");
  Run(o);  // selects nothing now; the closing block cleans Y1's rows
  EXPECT_EQ(db.Text("SELECT COUNT(*) FROM TEMP_DAYAVG"), "0");
}

// A stop during any step before the loop ends the run before its first
// product, with the triggers on again.
TEST_F(ResetRunTest, AStopDuringThePreparationEndsTheRunBeforeItsFirstProduct) {
  store.Product("P1", 1, 1);
  store.Purchase("P1", "2024/01/05", "K1", 10, 5);  // a standard cost to fill
  for (const PreparationStep at :
       {PreparationStep::SwitchTriggersOff, PreparationStep::StandardCostPass, PreparationStep::SelectProducts}) {
    SCOPED_TRACE(PreparationLine(at));
    struct StopAt : test::RecordingObserver {
      ResetRun* run = nullptr;
      PreparationStep at{};
      void PreparationStarted(PreparationStep step) override {
        if (step == at) run->RequestStop();
      }
    } stopper;
    stopper.at = at;
    ResetRun run(db.Conn(), stopper, 0, [] { return CalendarDate{2024, 3, 3}; });
    stopper.run = &run;
    RunSummary summary = run.Run(Full());
    EXPECT_TRUE(summary.stopped());
    EXPECT_EQ(stopper.info, Lines{"stopped before the first product"});
    EXPECT_EQ(db.TriggerStates(), "0000000");
    EXPECT_TRUE(db.Scalar("SELECT AVG_COST FROM PRODUCT").IsNull());
  }
}

// An error that leaves the loop from outside a product undoes the open
// group and fails its products: nothing uncommitted is kept by the
// closing block's trigger switch, nothing kept goes unreported.
TEST_F(ResetRunTest, AnErrorOutsideAProductFailsTheOpenGroup) {
  for (const std::string id : {"P1", "P2", "P3"}) store.Product(id, 1, 1);
  db.Exec("UPDATE PRODUCT SET AVG_COST = 7");
  struct FailAtThird : test::RecordingObserver {
    void ProgressStep() override {
      if (++progress == 3) throw std::runtime_error("the front end failed");
    }
  } observer;
  ResetRun run(db.Conn(), observer, 0, [] { return CalendarDate{2024, 3, 3}; });
  run.SetCommitInterval(std::chrono::milliseconds::max());  // one group
  EXPECT_THROW(run.Run(Full()), std::runtime_error);
  EXPECT_EQ(observer.errors.size(), 2u);  // P1 and P2, not kept
  EXPECT_EQ(db.Text("SELECT COUNT(*) FROM PRODUCT WHERE AVG_COST = 7"), "3");
  EXPECT_EQ(db.TriggerStates(), "0000000");
  EXPECT_FALSE(db.Conn().HasTransaction());
}

// On a database where no reset ran yet a preview cannot take the guard
// (it makes no table): a real run that begins meanwhile is said at its end.
TEST_F(ResetRunTest, APreviewSaysWhenARealRunBeganDuringIt) {
  for (const std::string id : {"P1", "P2"}) store.Product(id, 1, 1);
  struct RunBeginsAtSecond : test::RecordingObserver {
    test::TestDatabase* db = nullptr;
    void ProgressStep() override {
      if (++progress == 2)
        db->Exec(std::string("CREATE TABLE ") + RunGuard::kTable +
                 " (ID INTEGER NOT NULL PRIMARY KEY, HOLDER VARCHAR(200))");
    }
  } observer;
  observer.db = &db;
  ResetRun run(db.Conn(), observer, 0, [] { return CalendarDate{2024, 3, 3}; });
  ResetOptions o = Full();
  o.preview = true;
  run.Run(o);
  ASSERT_GE(observer.info.size(), 2u);
  EXPECT_NE(observer.info[observer.info.size() - 2].find("a real reset began during this preview"), std::string::npos);
  // Alone, on a database still without the guard's table, it says nothing
  // of the kind: the table is looked for again at its end.
  db.Exec(std::string("DROP TABLE ") + RunGuard::kTable);
  observer = {};
  observer.progress = 10;
  run.Run(o);
  ASSERT_FALSE(HasTable(RunGuard::kTable));
  ASSERT_FALSE(observer.info.empty());
  for (const std::string& line : observer.info) EXPECT_EQ(line.find("a real reset began"), std::string::npos);
}

// The products before a large one are committed before its writes: they
// do not wait for it, and a kill while it is written keeps them.
TEST_F(ResetRunTest, ALargeProductIsCommittedApartFromTheProductsBeforeIt) {
  for (const std::string id : {"A1", "A2"}) store.Product(id, 1, 1);
  store.Product("Z9", 20000, 2);
  store.Product("ZZ", 1, 1);
  LargeProductSales("Z9");
  ASSERT_EQ(db.Text("SELECT COUNT(*) FROM SAL_SUB"), std::to_string(ResetRun::kLargeProductRows));
  // When A2 is reported as kept, Z9 is not written yet; Z9's first line
  // comes while it is walked, before the next product begins.
  struct LookAtZ9 : test::RecordingObserver {
    test::TestDatabase* db = nullptr;
    bool z9Null = false;
    std::size_t stepsAtZ9Line = 0;
    void ProductFinished(const ProductResult& result) override {
      if (result.productId == "A2") z9Null = db->Scalar("SELECT AVG_COST FROM PRODUCT WHERE PROD_ID = 'Z9'").IsNull();
      RecordingObserver::ProductFinished(result);
    }
    void InfoLine(const std::string& line) override {
      if (line == "Z9重置中..") stepsAtZ9Line = progress;
      RecordingObserver::InfoLine(line);
    }
  } observer;
  observer.db = &db;
  ResetRun run(db.Conn(), observer, 0, [] { return CalendarDate{2024, 3, 3}; });
  run.SetCommitInterval(std::chrono::milliseconds::max());  // one group but for the large product
  ResetOptions o = Full();
  o.historyOn = true;
  run.Run(o);
  EXPECT_TRUE(observer.z9Null);
  EXPECT_EQ(observer.stepsAtZ9Line, 3u);
  EXPECT_EQ(std::count(observer.info.begin(), observer.info.end(), "Z9重置中.."), 1);
  EXPECT_DOUBLE_EQ(Avg("Z9"), 2);
  EXPECT_TRUE(observer.errors.empty());
}

TEST_F(ResetRunTest, StopRequestEndsTheLoopHonestly) {
  store.Product("P1", 1, 1);
  store.Product("P2", 1, 1);
  store.Purchase("P2", "2024/01/05", "K1", 10, 5);
  db.Exec("UPDATE PRODUCT SET AVG_COST = 7");
  // The stop comes as the second product begins.
  struct StopAtSecond : test::RecordingObserver {
    ResetRun* run = nullptr;
    void ProgressStep() override {
      if (++progress == 2) run->RequestStop();
    }
  } stopper;
  ResetRun run(db.Conn(), stopper, 0, [] { return CalendarDate{2024, 3, 3}; });
  stopper.run = &run;
  RunSummary summary = run.Run(Full());
  EXPECT_TRUE(summary.stopped());
  EXPECT_EQ(summary.productsDone, 1u);
  EXPECT_EQ(stopper.info, (Lines{"P1重置中..", "P1重置OK..1", "STEP6..ok", "stopped after 1 of 2 products"}));
  EXPECT_EQ(db.TriggerStates(), "0000000");
  EXPECT_EQ(db.Text("SELECT COUNT(*) FROM CARRY_LIST"), "0");
  EXPECT_DOUBLE_EQ(Avg("P1"), 1);
  EXPECT_DOUBLE_EQ(Avg("P2"), 7);  // untouched
  EXPECT_EQ(db.Text("SELECT COUNT(*) FROM INSTORAGE_SUB WHERE N_AVG IS NOT NULL AND N_AVG <> 0"), "0");
  ASSERT_EQ(stopper.ended.size(), 1u);
  EXPECT_EQ(stopper.ended[0].end, RunEnd::Stopped);
  EXPECT_FALSE(db.Conn().HasTransaction());
}

TEST_F(ResetRunTest, NoTransactionOutlivesTheRun) {
  store.Product("P1", 1, 1);
  StatementRunner probe(db.Conn());
  probe.Query({"SELECT CURRENT_CONNECTION AS ID FROM RDB$DATABASE"});
  const std::string openOfTheRun =
      "SELECT COUNT(*) FROM MON$TRANSACTIONS WHERE MON$ATTACHMENT_ID = " + FromBig5(probe.FieldText("ID"));
  EXPECT_EQ(db.Text(openOfTheRun), "0");  // the probe's own ended with it
  Run(Full());
  EXPECT_EQ(db.Text(openOfTheRun), "0");
  store.StocktakeDocument("2024/02/30");  // a run that fails before its loop
  ResetOptions o = Full();
  o.stocktakeOn = true;
  o.stocktakeText = "2024/02/30";
  EXPECT_THROW(Run(o), RunError);
  EXPECT_EQ(db.Text(openOfTheRun), "0");
}

TEST_F(ResetRunTest, ALostConnectionStillGetsTheTriggersBackOn) {
  for (const char* id : {"P1", "P2", "P3"}) store.Product(id, 1, 1);
  StatementRunner probe(db.Conn());
  probe.Query({"SELECT CURRENT_CONNECTION AS ID FROM RDB$DATABASE"});
  const std::string attachment = FromBig5(probe.FieldText("ID"));
  // As the second product begins another user ends the run's attachment.
  struct CutAtSecond : test::RecordingObserver {
    test::TestDatabase* db = nullptr;
    std::string attachment;
    void ProgressStep() override {
      if (++progress != 2) return;
      db->Exec("DELETE FROM MON$ATTACHMENTS WHERE MON$ATTACHMENT_ID = " + attachment);
    }
  } cutter;
  cutter.db = &db;
  cutter.attachment = attachment;
  ResetRun run(db.Conn(), cutter, 0, [] { return CalendarDate{2024, 3, 3}; });
  run.SetCommitInterval(std::chrono::milliseconds(0));  // P1 is committed at once
  EXPECT_THROW(run.Run(Full()), ConnectionLostError);
  EXPECT_EQ(db.TriggerStates(), "0000000");
  // The product that met the loss failed, none after it ran, and the
  // closing block finished on a new connection without claiming success.
  EXPECT_EQ(cutter.info,
            (Lines{"P1重置中..", "P1重置OK..1", "P2重置中..", "STEP6..ok", "connection lost after 1 of 3 products"}));
  EXPECT_EQ(cutter.errors.size(), 1u);
  EXPECT_EQ(db.Text("SELECT COUNT(*) FROM CARRY_LIST"), "0");
}

// The closing block fails after a lost connection: how the run ended is
// still said, with the trigger left off, and the day's log gets its end.
TEST_F(ResetRunTest, AClosingBlockThatFailsAfterALostConnectionStillSaysHowTheRunEnded) {
  for (const char* id : {"P1", "P2", "P3"}) store.Product(id, 1, 1);
  db.Exec("CREATE EXCEPTION NOT_NOW 'not now'");
  db.Exec(
      "CREATE TRIGGER KEEP_POS_OFF BEFORE ALTER TRIGGER AS BEGIN "
      "IF (RDB$GET_CONTEXT('DDL_TRIGGER', 'OBJECT_NAME') = 'POS_SUBUPDATE' "
      "AND RDB$GET_CONTEXT('DDL_TRIGGER', 'SQL_TEXT') NOT CONTAINING 'INACTIVE') THEN EXCEPTION NOT_NOW; END");
  StatementRunner probe(db.Conn());
  probe.Query({"SELECT CURRENT_CONNECTION AS ID FROM RDB$DATABASE"});
  struct CutAtSecond : test::RecordingObserver {
    test::TestDatabase* db = nullptr;
    std::string attachment;
    void ProgressStep() override {
      if (++progress == 2) db->Exec("DELETE FROM MON$ATTACHMENTS WHERE MON$ATTACHMENT_ID = " + attachment);
    }
  } cutter;
  cutter.db = &db;
  cutter.attachment = FromBig5(probe.FieldText("ID"));
  ResetRun run(db.Conn(), cutter, 0, [] { return CalendarDate{2024, 3, 3}; });
  run.SetCommitInterval(std::chrono::milliseconds(0));
  EXPECT_THROW(run.Run(Full()), ConnectionLostError);  // the cause, not the closing block's failure
  EXPECT_EQ(db.TriggerStates(), "0001000");
  EXPECT_EQ(run.TriggersLeftOffText(), "the stock trigger POS_SUBUPDATE is still switched off");
  ASSERT_GE(cutter.info.size(), 2u);
  EXPECT_NE(cutter.info[cutter.info.size() - 2].find("POS_SUBUPDATE"), std::string::npos);
  EXPECT_EQ(cutter.info.back(), "connection lost after 1 of 3 products");
  ASSERT_EQ(cutter.ended.size(), 1u);
  EXPECT_EQ(cutter.ended[0].end, RunEnd::ConnectionLost);
  EXPECT_EQ(cutter.ended[0].productsDone, 1u);
}

}  // namespace
}  // namespace avgcost
