// The standard cost pre-pass and its indexes.
#include <chrono>
#include <future>
#include <thread>

#include "db/db_error.h"
#include "db/maintenance.h"
#include "engine_fixture.h"

namespace avgcost {
namespace {

class StandardCostPassTest : public test::EngineTest {
 protected:
  void Line(const std::string& id, const std::string& bill, const std::string& key, const std::string& date,
            test::TestDatabase::Cell price, test::TestDatabase::Cell pack, double amt = 1,
            const std::string& kind = "一般", double stdCost = 0) {
    db.Insert("INSTORAGE_SUB", {{"PROD_ID", id},
                                {"MASTERBILLID", bill},
                                {"KEYINTIME", key},
                                {"BILL_DATE", date},
                                {"BILL_KIND", kind},
                                {"V_PRICE", price},
                                {"PACK_QTY", pack},
                                {"AMT", amt},
                                {"STD_COST", stdCost}});
  }
  double Std(const std::string& key) {
    return db.Number("SELECT MAX(STD_COST) FROM INSTORAGE_SUB WHERE KEYINTIME = '" + key + "'");
  }
};

TEST_F(StandardCostPassTest, FillsCandidatesFromPriceAndPack) {
  Line("P", "B1", "K1", "2024/01/01", 120.0, 12.0);
  Line("P", "B2", "K2", "2024/01/01", 100.0, 3.0);
  Line("P", "B3", "K3", "2024/01/01", 7.5, std::nullopt);
  Line("P", "B4", "K4", "2024/01/01", 9.0, 0.0);
  Line("P", "B5", "K5", "2024/01/01", std::nullopt, 2.0);
  Line("P", "B6", "K6", "2024/01/01", 50.0, 5.0, 0);               // amount 0: no candidate
  Line("P", "B7", "K7", "2024/01/01", 50.0, 5.0, 1, "贈品");       // other kind: no candidate
  Line("P", "B8", "K8", "2024/01/01", 60.0, 5.0, 1, "一般", 4.0);  // has one already
  Line("P", "B1", "K1", "2024/01/01", 1.0, 1.0, 0, "贈品", 3.0);   // shares B1/K1: receives the cost
  const int hits = db.TriggerHits();
  Run(Full());
  EXPECT_DOUBLE_EQ(Std("K1"), 10);
  EXPECT_EQ(db.Text("SELECT COUNT(*) FROM INSTORAGE_SUB WHERE KEYINTIME = 'K1' AND STD_COST = 10"), "2");
  EXPECT_EQ(Std("K2"), 100.0 / 3);  // all its digits
  EXPECT_DOUBLE_EQ(Std("K3"), 7.5);
  EXPECT_DOUBLE_EQ(Std("K4"), 9);
  EXPECT_DOUBLE_EQ(Std("K5"), 0);
  EXPECT_DOUBLE_EQ(Std("K6"), 0);
  EXPECT_DOUBLE_EQ(Std("K7"), 0);
  EXPECT_DOUBLE_EQ(Std("K8"), 4);
  EXPECT_EQ(db.TriggerHits(), hits);
}

// Lines filled together, one of them refused: the error is that line's own
// update, and the lines before it keep their costs, as filled one by one.
TEST_F(StandardCostPassTest, ARefusedLineIsNamedAndTheLinesBeforeItStay) {
  Line("P", "B1", "K1", "2024/01/01", 120.0, 12.0);
  Line("P", "B2", "K2", "2024/01/01", 50.0, 5.0);
  Line("P", "B3", "K3", "2024/01/01", 30.0, 3.0);
  db.Exec("CREATE EXCEPTION NO_K3 'K3 refused'");
  db.Exec(
      "CREATE TRIGGER INSTORAGE_SUB_NO_K3 FOR INSTORAGE_SUB BEFORE UPDATE AS BEGIN "
      "IF (NEW.KEYINTIME = 'K3') THEN EXCEPTION NO_K3; END");
  try {
    Run(Full());
    FAIL() << "the refused line did not fail the run";
  } catch (const DbError& e) {
    EXPECT_NE(std::string(e.what()).find("K3 refused"), std::string::npos) << e.what();
    EXPECT_NE(std::string(e.what()).find("UPDATE INSTORAGE_SUB SET STD_COST = :STD_COST"), std::string::npos)
        << e.what();
  }
  EXPECT_DOUBLE_EQ(Std("K1"), 10);
  EXPECT_DOUBLE_EQ(Std("K2"), 10);
  EXPECT_DOUBLE_EQ(Std("K3"), 0);
}

// A line that another program changes and commits while the pre-pass waits
// for it conflicts; the pre-pass keeps what it did and tries the line again.
TEST_F(StandardCostPassTest, ALineChangedAndCommittedMeanwhileIsTriedAgain) {
  Line("P", "B1", "K1", "2024/01/01", 120.0, 12.0);
  Line("P", "B2", "K2", "2024/01/01", 50.0, 5.0);
  // The indexes are there already: making one waits for every open change
  // of the table, the editor's too.
  Run(Single("none"));
  std::future<void> run;  // declared first: on a failure the editor's work ends before the run is waited for
  Connection editor(db.Settings());
  editor.BeginWork();
  editor.Execute("UPDATE INSTORAGE_SUB SET ADD_AMT = 7 WHERE KEYINTIME = 'K2'", {});
  run = std::async(std::launch::async, [this] { Run(Full()); });
  // The run waits for K2; the editor commits under it.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  const std::string waiting =
      "SELECT COUNT(*) FROM MON$STATEMENTS WHERE MON$STATE = 1 AND MON$ATTACHMENT_ID <> CURRENT_CONNECTION "
      "AND MON$SQL_TEXT CONTAINING 'SET STD_COST'";
  while (db.Text(waiting) == "0") {
    ASSERT_LT(std::chrono::steady_clock::now(), deadline) << "the pre-pass never waited for the edited line";
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  editor.CommitWork();
  ASSERT_EQ(run.wait_for(std::chrono::seconds(60)), std::future_status::ready) << "the run did not end";
  EXPECT_NO_THROW(run.get());
  EXPECT_DOUBLE_EQ(Std("K1"), 10);
  EXPECT_DOUBLE_EQ(Std("K2"), 10);
  EXPECT_DOUBLE_EQ(db.Number("SELECT ADD_AMT FROM INSTORAGE_SUB WHERE KEYINTIME = 'K2'"), 7);
}

TEST_F(StandardCostPassTest, DateAndProductNarrowTheCandidates) {
  Line("P", "B1", "K1", "2024/02/29", 10.0, 1.0);
  Line("P", "B2", "K2", "2024/03/01", 10.0, 1.0);
  Line("Q", "B3", "K3", "2024/03/01", 10.0, 1.0);
  ResetOptions o = Single("P");
  o.specifiedDateOn = true;
  o.specifiedDate = "2024/03/01";
  Run(o);
  EXPECT_DOUBLE_EQ(Std("K1"), 0);
  EXPECT_DOUBLE_EQ(Std("K2"), 10);
  EXPECT_DOUBLE_EQ(Std("K3"), 0);
  Run(Full());
  EXPECT_DOUBLE_EQ(Std("K1"), 10);
  EXPECT_DOUBLE_EQ(Std("K3"), 10);
}

TEST_F(StandardCostPassTest, IndexesAreMadeOnce) {
  StatementRunner runner(db.Conn());
  EXPECT_TRUE(IndexMissing(runner, "IDX_INSTORAGE_SUB1"));
  Run(Full());
  EXPECT_FALSE(IndexMissing(runner, "IDX_INSTORAGE_SUB1"));
  EXPECT_FALSE(IndexMissing(runner, "IDX_INSTORAGE_SUBIK"));
  EXPECT_EQ(db.Text("SELECT COUNT(*) FROM RDB$INDEX_SEGMENTS WHERE RDB$INDEX_NAME = 'IDX_INSTORAGE_SUB1'"), "3");
  Run(Full());  // a second run finds them and creates nothing
  EXPECT_EQ(db.Text("SELECT COUNT(*) FROM RDB$INDICES WHERE RDB$INDEX_NAME STARTING WITH 'IDX_INSTORAGE_SUB'"), "2");
}

}  // namespace
}  // namespace avgcost
