// History write-back into sales and store records, and the product master.
#include <stdexcept>

#include "db/statement_runner.h"
#include "engine/flags.h"
#include "engine/write_fit.h"
#include "engine_fixture.h"
#include "settings/text.h"

namespace avgcost {
namespace {

class WriteBackTest : public test::EngineTest {
 protected:
  ResetOptions History() {
    ResetOptions o = Full();
    o.historyOn = true;
    return o;
  }
};

class MovementKinds : public test::EngineTest {};

// Every record a write can go to has its one kind of movement, and the fit
// check knows the column it fills: each target between the daily averages
// and the product master, which have writers of their own, up to the
// master, where a new history target would go. Asking for the daily
// averages' kind raises.
TEST_F(MovementKinds, EachWriteTargetHasItsKind) {
  StatementRunner runner(db.Conn());
  for (int t = static_cast<int>(WriteTarget::DayAverage) + 1; t < static_cast<int>(WriteTarget::ProductMaster); ++t) {
    SCOPED_TRACE(t);
    const auto target = static_cast<WriteTarget>(t);
    const MovementKind* kind = nullptr;
    ASSERT_NO_THROW(kind = &KindWriting(target));
    EXPECT_EQ(kind->target, target);
    // Its column made too narrow for a cost of 1,000: the fit check refuses
    // the write, naming the column.
    const std::string table = UpperAscii(kind->statement.table), column = UpperAscii(kind->statement.costColumn);
    db.Exec("ALTER TABLE " + table + " DROP " + column);
    db.Exec("ALTER TABLE " + table + " ADD " + column + " NUMERIC(4,2)");
    WriteFit fit;
    fit.Load(runner);
    ProductWrites writes;
    writes.Set(target, ToBig5("K1"), 1000, 7);
    std::size_t failedRow = kNoRow;
    try {
      fit.Check(ToBig5("P1"), writes, failedRow);
      ADD_FAILURE() << "the fit check let " << table << "." << column << " take 1000";
    } catch (const WriteRefused& e) {
      EXPECT_NE(std::string(e.what()).find(table + "." + column), std::string::npos) << e.what();
      EXPECT_EQ(failedRow, 7u);
    }
  }
  EXPECT_THROW(KindWriting(WriteTarget::DayAverage), std::logic_error);
}

TEST_F(WriteBackTest, HistoryOffWritesOnlyTheProductMaster) {
  store.Product("P1", 10, 4);
  store.Sale("P1", "2024/01/02", "K1", 1, 9);
  store.StoreSale("P1", "2024/01/02", 1, 9);
  Run(Full());
  EXPECT_TRUE(db.Scalar("SELECT AVG_COST FROM SAL_SUB").IsNull());
  EXPECT_TRUE(db.Scalar("SELECT AVG_COST FROM POS_SUB").IsNull());
  EXPECT_DOUBLE_EQ(Avg("P1"), 4);
  EXPECT_EQ(observer.info[1], "P1重置OK..4");
}

TEST_F(WriteBackTest, EachKindOfRecordGetsTheAverageOfItsMoment) {
  store.Product("P1", 10, 10);
  store.Sale("P1", "2024/01/02", "K1", 1, 9);       // at 10
  store.Purchase("P1", "2024/01/02", "K2", 9, 20);  // 9@10 + 9@20 -> 15
  store.Sale("P1", "2024/01/02", "K3", 1, 9);       // at 15: the day's sales all end at 15
  store.SaleReturn("P1", "2024/01/03", "K4", 1, 9);
  store.SaleDetail("P1", "P1", "2024/01/03", "K5", 1);
  store.SaleDetail("P1", "P1", "2024/01/03", "K6", 1, true);
  store.StoreSale("P1", "2024/01/04", 1, 9);
  store.StoreSaleDetail("P1", "P1", "2024/01/04", 1);
  store.Purchase("P1", "2024/01/04", "240104-090000 001", 18, 30);  // before the store sales: 18@15 + 18@30
  const int hits = db.TriggerHits();
  Run(History());
  EXPECT_DOUBLE_EQ(db.Number("SELECT MIN(AVG_COST) FROM SAL_SUB"), 15);
  EXPECT_DOUBLE_EQ(db.Number("SELECT MAX(AVG_COST) FROM SAL_SUB"), 15);
  EXPECT_DOUBLE_EQ(db.Number("SELECT AVG_COST FROM SALBK_SUB"), 15);
  EXPECT_DOUBLE_EQ(db.Number("SELECT D_COST FROM SAL_SUB_DET"), 15);
  EXPECT_DOUBLE_EQ(db.Number("SELECT D_COST FROM SALBK_SUB_DET"), 15);
  EXPECT_DOUBLE_EQ(db.Number("SELECT AVG_COST FROM POS_SUB"), 22.5);
  EXPECT_DOUBLE_EQ(db.Number("SELECT D_COST FROM POS_SUB_DET"), 22.5);
  EXPECT_DOUBLE_EQ(Avg("P1"), 22.5);
  EXPECT_EQ(db.TriggerHits(), hits);
}

TEST_F(WriteBackTest, FlagsMatchWholeAndByteForByte) {
  store.Product("P1", 10, 10);
  store.Sale("P1", "2024/01/02", "K1", 1, 9, "銷貨  ");    // padded: counted, not written
  store.Sale("P1", "2024/01/03", "K2", 1, 9, "銷貨退回");  // a return's flag in the sales table
  db.Insert("SAL_SUB", {{"PROD_ID", "P1"},
                        {"BILL_DATE", "2024/01/04"},
                        {"KEYINTIME", "K3"},
                        {"FLAG", std::nullopt},
                        {"QTY", 1.0},
                        {"GIVE_QTY", 0.0},
                        {"AMT", 9.0}});
  store.SaleReturn("P1", "2024/01/03", "K4", 1, 9);
  Run(History());
  EXPECT_EQ(db.Text("SELECT COUNT(*) FROM SAL_SUB WHERE AVG_COST IS NOT NULL"), "0");
  EXPECT_DOUBLE_EQ(db.Number("SELECT AVG_COST FROM SALBK_SUB"), 10);
}

TEST_F(WriteBackTest, DetailRecordsAreFoundByTheirOwnProduct) {
  store.Product("A", 10, 3);
  store.Product("B", 10, 7);
  store.StoreSaleDetail("B", "A", "2024/01/02", 1);  // moves A's stock, costed by B's run
  Run(History());
  // B's ledger has no store-detail row that day, so nobody writes it.
  EXPECT_TRUE(db.Scalar("SELECT D_COST FROM POS_SUB_DET").IsNull());
  store.StoreSaleDetail("B", "B", "2024/01/02", 1);
  Run(History());
  EXPECT_EQ(db.Text("SELECT COUNT(*) FROM POS_SUB_DET WHERE D_COST = 7"), "2");
}

TEST_F(WriteBackTest, AProductThatFailsPartWayChangesNothingOfItsOwn) {
  store.Product("P0", 1, 3);
  store.Product("P1", 100, 10);
  store.Product("P2", 1, 2);
  store.Purchase("P1", "2024/01/01", "K0", 100, 20);  // 100@10 + 100@20 -> 15
  for (int day = 1; day <= 6; ++day)
    store.Sale("P1", "2024/01/0" + std::to_string(day), "K" + std::to_string(day), 1, 9);
  db.Exec("CREATE EXCEPTION NO_FOURTH 'refused'");
  db.Exec(
      "CREATE TRIGGER SAL_SUB_NO_FOURTH FOR SAL_SUB BEFORE UPDATE AS BEGIN "
      "IF (NEW.BILL_DATE = '2024/01/04') THEN EXCEPTION NO_FOURTH; END");
  db.Exec("UPDATE PRODUCT SET AVG_COST = 1");
  Run(History());
  EXPECT_EQ(observer.errors, std::vector<std::string>{"P1.............銷貨,2024/01/04,數量:-1,金額:9"});
  EXPECT_NE(observer.causes[0].find("NO_FOURTH"), std::string::npos) << observer.causes[0];
  // Nothing of P1's own changed, in any table it writes.
  EXPECT_EQ(db.Text("SELECT COUNT(*) FROM SAL_SUB WHERE AVG_COST IS NOT NULL"), "0");
  EXPECT_TRUE(db.Scalar("SELECT N_AVG FROM INSTORAGE_SUB WHERE PROD_ID = 'P1'").IsNull());
  EXPECT_EQ(db.Text("SELECT COUNT(*) FROM TEMP_DAYAVG WHERE PROD_ID = 'P1'"), "0");
  EXPECT_DOUBLE_EQ(Avg("P1"), 1);
  // The products before and after it are reset.
  EXPECT_DOUBLE_EQ(Avg("P0"), 3);
  EXPECT_DOUBLE_EQ(Avg("P2"), 2);
  EXPECT_EQ(observer.info.back(), "STEP8..ok");

  // Without the history the same product goes through.
  observer = {};
  Run(Full());
  EXPECT_TRUE(observer.errors.empty());
  EXPECT_DOUBLE_EQ(Avg("P1"), 15);
  EXPECT_DOUBLE_EQ(db.Number("SELECT N_AVG FROM INSTORAGE_SUB WHERE PROD_ID = 'P1'"), 15);
}

// A refused write leads its cause with the step and the database's own
// reason (a trigger's exception text), then the statement, the whole
// message and the codes after the separator.
TEST_F(WriteBackTest, ARefusedWriteLeadsWithItsStepAndTheDatabasesReason) {
  struct Refusal {
    std::string product, table, text, lead, statement;
  };
  const Refusal refusals[] = {
      {"P1", "PRODUCT", "成本已由稽核鎖定", "updating the product master was refused: 成本已由稽核鎖定 | ",
       "UPDATE PRODUCT SET AVG_COST = :AVG_COST WHERE PROD_ID = :PROD_ID: exception "},
      {"P2", "SAL_SUB", "P2 refused", "writing the history cost was refused: P2 refused | ",
       "update sal_sub set avg_cost = :a_cost: exception "},
  };
  for (const Refusal& r : refusals) {
    store.Product(r.product, 10, 4);
    store.Sale(r.product, "2024/01/02", "K" + r.product, 1, 9);
    db.Exec("CREATE EXCEPTION NO_" + r.product + " '" + r.text + "'");
    db.Exec("CREATE TRIGGER " + r.table + "_NO_" + r.product + " FOR " + r.table + " BEFORE UPDATE AS BEGIN " +
            "IF (NEW.PROD_ID = '" + r.product + "') THEN EXCEPTION NO_" + r.product + "; END");
  }
  RunSummary summary = Run(History());
  EXPECT_EQ(summary.productsFailed, 2u);
  ASSERT_EQ(observer.causes.size(), 2u);
  for (std::size_t i = 0; i < 2; ++i) {
    const std::string& cause = observer.causes[i];
    EXPECT_EQ(cause.rfind(refusals[i].lead + refusals[i].statement, 0), 0u) << cause;
    // The database's whole message, and where the trigger raised it, in
    // the details alone.
    const std::size_t details = cause.find(" | ");
    EXPECT_NE(cause.find("NO_" + refusals[i].product + " " + refusals[i].text, details), std::string::npos) << cause;
    EXPECT_NE(cause.find("At trigger", details), std::string::npos) << cause;
    EXPECT_TRUE(cause.ends_with("(gds 335544517, SQLSTATE HY000)")) << cause;
  }
}

}  // namespace
}  // namespace avgcost
