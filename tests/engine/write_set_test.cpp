// What a run writes: each value once, nothing where a row already holds it,
// the work table of daily averages brought up to date rather than
// rewritten, and a preview that writes nothing yet reads what the run
// reads.
#include <map>

#include "db/schema_contract.h"
#include "engine_fixture.h"

namespace avgcost {
namespace {

constexpr const char* kWrittenTables[] = {"PRODUCT", "INSTORAGE_SUB", "INSTORAGEBK_SUB", "ASMPROD_TARSUB",
                                          "SAL_SUB", "SALBK_SUB",     "SAL_SUB_DET",     "SALBK_SUB_DET",
                                          "POS_SUB", "POS_SUB_DET",   "TEMP_DAYAVG"};

class WriteSetTest : public test::EngineTest {
 protected:
  ResetOptions History() {
    ResetOptions o = Full();
    o.historyOn = true;
    return o;
  }

  // Every row written to a table the run writes is counted, with its
  // product, by a trigger of the test's own (a run switches off only the
  // suite's seven).
  void CountRowWrites() {
    db.Exec("CREATE TABLE ROW_WRITES (TBL VARCHAR(31), PROD VARCHAR(20))");
    for (const std::string table : kWrittenTables)
      if (Exists("RDB$RELATIONS WHERE RDB$RELATION_NAME = '" + table + "'"))
        db.Exec("CREATE TRIGGER " + table + "_COUNTED FOR " + table +
                " AFTER INSERT OR UPDATE OR DELETE AS BEGIN INSERT INTO ROW_WRITES VALUES ('" + table +
                "', COALESCE(NEW.PROD_ID, OLD.PROD_ID)); END");
  }
  void StopCounting() {
    for (const std::string table : kWrittenTables)
      if (Exists("RDB$TRIGGERS WHERE RDB$TRIGGER_NAME = '" + table + "_COUNTED'"))
        db.Exec("DROP TRIGGER " + table + "_COUNTED");
    db.Exec("DROP TABLE ROW_WRITES");
  }
  bool Exists(const std::string& fromWhere) { return db.Text("SELECT COUNT(*) FROM " + fromWhere) != "0"; }
  // "TABLE:count " for each table written to, in name order.
  std::string RowWrites() {
    std::string out;
    for (const auto& row : db.Rows("SELECT TBL, COUNT(*) FROM ROW_WRITES GROUP BY TBL ORDER BY TBL"))
      out += row[0].AsText().Bytes() + ":" + row[1].AsText().Bytes() + " ";
    return out;
  }
  // Every cost column a run writes, as text.
  std::string Costs() {
    std::string out;
    for (const char* sql :
         {"SELECT PROD_ID, AVG_COST FROM PRODUCT ORDER BY 1",
          "SELECT KEYINTIME, O_AVG, N_AVG, STD_COST FROM INSTORAGE_SUB ORDER BY 1",
          "SELECT KEYINTIME, N_AVG FROM INSTORAGEBK_SUB ORDER BY 1",
          "SELECT KEYINTIME, O_AVG, N_AVG FROM ASMPROD_TARSUB ORDER BY 1",
          "SELECT KEYINTIME, AVG_COST FROM SAL_SUB ORDER BY 1", "SELECT KEYINTIME, AVG_COST FROM SALBK_SUB ORDER BY 1",
          "SELECT KEYINTIME, D_COST FROM SAL_SUB_DET ORDER BY 1", "SELECT SAL_DATE, AVG_COST FROM POS_SUB ORDER BY 1",
          "SELECT SAL_DATE, D_COST FROM POS_SUB_DET ORDER BY 1",
          "SELECT PROD_ID, CHG_DATE, AVG_COST FROM TEMP_DAYAVG ORDER BY 1, 2"})
      if (std::string(sql).ends_with("ORDER BY 1") || Exists("RDB$RELATIONS WHERE RDB$RELATION_NAME = 'TEMP_DAYAVG'"))
        for (const auto& row : db.Rows(sql)) {
          for (const Value& v : row) out += (v.IsNull() ? std::string("-") : v.AsText().Bytes()) + " ";
          out += "\n";
        }
    return out;
  }
  // Two products with every kind of row a run writes.
  void SeedEveryKind() {
    for (const std::string id : {"P1", "P2"}) {
      store.Product(id, 10, 10);
      store.Purchase(id, "2024/01/02", id + "K1", 10, 20);
      store.PurchaseReturn(id, "2024/01/03", id + "K2", 2, 20);
      store.AssemblyOutput(id, "2024/01/04", id + "K3", 5, 150);
      store.Sale(id, "2024/01/02", id + "K4", 1, 30);
      store.SaleReturn(id, "2024/01/03", id + "K5", 1, 30);
      store.SaleDetail(id, id, "2024/01/04", id + "K6", 1);
      store.StoreSale(id, "2024/01/05", 1, 30);
      store.StoreSaleDetail(id, id, "2024/01/05", 1);
    }
  }
};

// The day's sales rows all end at the day's last average, as a row-by-row
// write-back leaves them, but each is written once.
TEST_F(WriteSetTest, ADaysSalesAroundAPurchaseAreWrittenOnceWithItsLastAverage) {
  store.Product("P1", 10, 10);
  store.Sale("P1", "2024/01/02", "K1", 1, 9);       // at 10
  store.Purchase("P1", "2024/01/02", "K2", 9, 20);  // 9@10 + 9@20 -> 15
  store.Sale("P1", "2024/01/02", "K3", 1, 9);       // at 15
  CountRowWrites();
  Run(History());
  EXPECT_EQ(db.Text("SELECT COUNT(*) FROM SAL_SUB WHERE AVG_COST = 15"), "2");
  EXPECT_EQ(RowWrites(), "INSTORAGE_SUB:1 PRODUCT:1 SAL_SUB:2 ");
}

TEST_F(WriteSetTest, ARerunOnUnchangedDataWritesNothing) {
  SeedEveryKind();
  Run(History());
  const std::string costs = Costs();
  CountRowWrites();
  Run(History());
  EXPECT_EQ(RowWrites(), "");
  EXPECT_EQ(Costs(), costs);

  // One changed purchase: only what follows from it is written.
  db.Exec("UPDATE INSTORAGE_SUB SET NET_COST = 30, AMT = 300 WHERE KEYINTIME = 'P2K1'");
  db.Exec("DELETE FROM ROW_WRITES");
  Run(History());
  EXPECT_EQ(db.Text("SELECT COUNT(*) FROM ROW_WRITES WHERE PROD IS DISTINCT FROM 'P2'"), "0");  // no row of P1
  EXPECT_EQ(db.Text("SELECT COUNT(*) FROM ROW_WRITES WHERE TBL = 'PRODUCT'"), "1");
}

// The work table ends as if emptied before the run: one row per date for
// each product the run kept, none for any other product.
TEST_F(WriteSetTest, TheDailyAveragesAreBroughtUpToDate) {
  SeedEveryKind();
  Run(Full());
  const std::string p1Days = db.Text(
      "SELECT LIST(CHG_DATE || '=' || AVG_COST) FROM (SELECT * FROM TEMP_DAYAVG "
      "WHERE PROD_ID = 'P1' ORDER BY CHG_DATE)");
  db.Exec("INSERT INTO TEMP_DAYAVG VALUES ('P1', '2023/12/31', 1)");  // a day P1 no longer has
  db.Exec("INSERT INTO TEMP_DAYAVG VALUES ('P1', '2024/01/02', 2)");  // a second row for a day
  db.Exec("UPDATE TEMP_DAYAVG SET AVG_COST = NULL WHERE PROD_ID = 'P1' AND CHG_DATE = '2024/01/04'");
  db.Exec("INSERT INTO TEMP_DAYAVG VALUES ('GONE', '2024/01/02', 3)");  // no such product

  Run(Single("P1"));
  EXPECT_EQ(db.Text("SELECT LIST(CHG_DATE || '=' || AVG_COST) FROM (SELECT * FROM TEMP_DAYAVG "
                    "WHERE PROD_ID = 'P1' ORDER BY CHG_DATE)"),
            p1Days);
  EXPECT_EQ(db.Text("SELECT COUNT(*) FROM TEMP_DAYAVG WHERE PROD_ID <> 'P1'"), "0");  // P2 was not walked

  // A product that fails keeps no days either.
  Run(Full());
  db.Exec("UPDATE PRODUCT SET FIRST_COST = NULL WHERE PROD_ID = 'P2'");
  Run(Full());
  EXPECT_EQ(observer.errors.size(), 1u);
  EXPECT_EQ(db.Text("SELECT COUNT(*) FROM TEMP_DAYAVG WHERE PROD_ID = 'P2'"), "0");
  EXPECT_EQ(db.Text("SELECT LIST(CHG_DATE || '=' || AVG_COST) FROM (SELECT * FROM TEMP_DAYAVG "
                    "WHERE PROD_ID = 'P1' ORDER BY CHG_DATE)"),
            p1Days);
}

// Purchase lines without a standard cost and with null additional costs,
// on a database no run has touched: the preview fills them in its reading
// only, and its figures are the run's.
TEST_F(WriteSetTest, APreviewReadsWhatTheRunWouldFillAndWritesNothing) {
  auto line = [&](const std::string& key, const std::string& date, double qty, test::TestDatabase::Cell price,
                  test::TestDatabase::Cell pack, double stdCost, const std::string& kind = "一般") {
    db.Insert("INSTORAGE_SUB", {{"PROD_ID", "P1"},
                                {"MASTERBILLID", "B" + key},
                                {"KEYINTIME", key},
                                {"BILL_DATE", date},
                                {"FLAG", "進貨"},
                                {"BILL_KIND", kind},
                                {"QTY", qty},
                                {"GIVE_QTY", 0.0},
                                {"NET_COST", 1.0},
                                {"STD_COST", stdCost},
                                {"V_PRICE", price},
                                {"PACK_QTY", pack},
                                {"AMT", qty},
                                {"ADD_COST", std::nullopt},
                                {"ADD_AMT", std::nullopt}});
  };
  store.Product("P1", 10, 4);
  line("K1", "2024/01/02", 3, 100.0, 3.0, 0);         // fills 100/3
  line("K2", "2024/01/03", 7, 9.0, std::nullopt, 0);  // no pack: 9
  line("K3", "2024/01/04", 5, 8.0, 0.0, 0);           // a zero pack reads as one: 8
  line("K4", "2024/01/05", 2, 50.0, 5.0, 6);          // has one already
  line("K5", "2024/01/06", 4, 50.0, 5.0, 0, "贈品");  // no candidate
  for (bool fromDate : {false, true}) {
    SCOPED_TRACE(fromDate ? "from a date" : "every date");
    ResetOptions o = Full(ResetMode::AddCost);
    if (fromDate) {
      o.specifiedDateOn = true;
      o.specifiedDate = "2024/01/03";  // K1 keeps its zero
    }
    const std::string before = Costs() + db.Text("SELECT COUNT(*) FROM INSTORAGE_SUB WHERE ADD_COST IS NULL");
    CountRowWrites();
    o.preview = true;
    Run(o, 1);
    ASSERT_EQ(observer.results.size(), 1u);
    const double previewed = observer.results[0].newAvg;
    EXPECT_EQ(RowWrites(), "");
    EXPECT_EQ(Costs() + db.Text("SELECT COUNT(*) FROM INSTORAGE_SUB WHERE ADD_COST IS NULL"), before);
    EXPECT_EQ(db.Text("SELECT COUNT(*) FROM RDB$INDICES WHERE RDB$INDEX_NAME LIKE 'IDX_INSTORAGE_SUB%'"), "0");

    StopCounting();
    o.preview = false;
    observer = {};
    Run(o, 1);
    EXPECT_EQ(observer.results[0].newAvg, previewed);
    EXPECT_NE(Avg("P1"), 4);
    // Back as it was for the next round.
    db.Exec("UPDATE INSTORAGE_SUB SET STD_COST = 0, ADD_COST = NULL, ADD_AMT = NULL WHERE KEYINTIME <> 'K4'");
    db.Exec("UPDATE PRODUCT SET AVG_COST = NULL");
    db.Exec(std::string("DROP INDEX ") + contract::kPurchaseBillIndex);
    db.Exec(std::string("DROP INDEX ") + contract::kPurchaseProductIndex);
    observer = {};
  }
}

}  // namespace
}  // namespace avgcost
