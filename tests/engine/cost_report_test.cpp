// The cost change report of a run: figures worked by hand, outcomes, and
// the CSV a spreadsheet program opens.
#include <sstream>

#include "engine/cost_report.h"
#include "engine/observer_fan.h"
#include "engine_fixture.h"

namespace avgcost {
namespace {

// The walk of a single-product run.
struct Traces : test::RecordingObserver {
  void ProductTrace(const std::vector<TracePoint>& p) override { points = p; }
  std::vector<TracePoint> points;
};

class CostReportTest : public test::EngineTest {
 protected:
  std::string Csv(const ResetOptions& options) {
    report.Clear();
    ObserverFan fan({&observer, &report});
    ResetRun run(db.Conn(), fan, 0, [this] { return today; });
    run.Run(options);
    std::ostringstream csv;
    report.WriteCsv(csv);
    return csv.str();
  }
  CostReport report;
};

TEST_F(CostReportTest, FiguresOutcomesAndBytes) {
  store.Product("茶葉", 10, 5);  // 10@5 + 10@7: 6
  store.Purchase("茶葉", "2024/01/02", "K1", 10, 7);
  store.Product("P2", 5, 3);  // unchanged at 3
  store.Product("P3", 1, 1);  // refused by the product master
  db.Exec("UPDATE PRODUCT SET AVG_COST = 4 WHERE PROD_ID <> 'P3'");
  db.Exec("UPDATE PRODUCT SET AVG_COST = 3 WHERE PROD_ID = 'P2'");
  db.Exec("CREATE EXCEPTION NO_P3 'refused'");
  db.Exec(
      "CREATE TRIGGER PRODUCT_NO_P3 FOR PRODUCT BEFORE UPDATE AS BEGIN "
      "IF (NEW.PROD_ID = 'P3') THEN EXCEPTION NO_P3; END");

  const std::string csv = Csv(Full());
  const std::string head =
      "\xEF\xBB\xBF"
      "product,old average,new average,difference,on-hand quantity,stock value change,ledger rows,outcome,message\r\n"
      "茶葉,4,6,2,20,40,2,reset,\r\n"
      "P2,3,3,0,5,0,1,reset,\r\n"
      "P3,,,,,,1,failed,\"";
  EXPECT_EQ(csv.substr(0, head.size()), head);
  EXPECT_NE(csv.find("NO_P3", head.size()), std::string::npos);

  const CostReportSummary s = report.Summary();
  EXPECT_EQ(s.reset, 2u);
  EXPECT_EQ(s.failed, 1u);
  EXPECT_EQ(s.changedOverOnePercent, 1u);
  EXPECT_DOUBLE_EQ(s.totalValueChange, 40);
  EXPECT_EQ(CostReport::SummaryText(s), "reset 2, failed 1, changed by more than 1 %: 1, total stock value change: 40");

  // From a stocktake day a product without a count has nothing to walk.
  db.Exec("DROP TRIGGER PRODUCT_NO_P3");
  store.StocktakeDocument("2024/06/30");
  ResetOptions o = Single("P2");
  o.stocktakeOn = true;
  o.stocktakeText = "2024/06/30";
  EXPECT_EQ(Csv(o).substr(3),
            "product,old average,new average,difference,on-hand quantity,stock value change,"
            "ledger rows,outcome,message\r\nP2,3,,,,,0,empty ledger,\r\n");
}

TEST_F(CostReportTest, ASingleProductRunKeepsItsWalkForDrawing) {
  store.Product("P1", 10, 5);
  store.Purchase("P1", "2024/01/02", "K1", 10, 7);
  store.Sale("P1", "2024/01/03", "K2", 4, 40);
  Traces traces;
  ResetRun run(db.Conn(), traces, 0, [this] { return today; });
  run.Run(Single("P1"));
  std::ostringstream csv;
  WriteTraceCsv(csv, traces.points);
  EXPECT_EQ(csv.str().substr(3),
            "date,key,flag,quantity,amount,on-hand quantity,average before,average after\r\n"
            "2000/01/01,000000-000000 000,期初,10,50,10,5,5\r\n"
            "2024/01/02,K1,進貨,10,70,20,5,6\r\n"
            "2024/01/03,K2,銷貨,-4,40,16,6,6\r\n");
}

// Ids and keys typed by store staff reach the CSVs; one that begins like a
// formula must stay text when a spreadsheet opens the file, and numbers,
// negative ones too, stay numbers.
TEST_F(CostReportTest, CellsThatBeginLikeFormulasStayText) {
  store.Product("=HYPERLINK(\"x\",\"y\")", 10, 5);
  store.Product("+1+1", 10, 5);
  store.Purchase("+1+1", "2024/01/02", "@SUM(9)", 10, 1);  // 10@5 + 10@1: 3, a fall of 2
  store.Product("-P", 1, 1);
  store.Product("P\t=1", 1, 1);  // only the first character matters
  db.Exec("UPDATE PRODUCT SET AVG_COST = 5");

  const std::string csv = Csv(Full());
  EXPECT_NE(csv.find("\r\n\"'=HYPERLINK(\"\"x\"\",\"\"y\"\")\",5,5,0,10,0,1,reset,\r\n"), std::string::npos) << csv;
  EXPECT_NE(csv.find("\r\n'+1+1,5,3,-2,20,-40,2,reset,\r\n"), std::string::npos) << csv;
  EXPECT_NE(csv.find("\r\n'-P,5,1,-4,1,-4,1,reset,\r\n"), std::string::npos) << csv;
  EXPECT_NE(csv.find("\r\nP\t=1,"), std::string::npos) << csv;

  Traces traces;
  ResetRun run(db.Conn(), traces, 0, [this] { return today; });
  run.Run(Single("+1+1"));
  std::ostringstream trace;
  WriteTraceCsv(trace, traces.points);
  EXPECT_NE(trace.str().find("\r\n2024/01/02,'@SUM(9),進貨,10,10,20,5,3\r\n"), std::string::npos) << trace.str();
  for (TracePoint& p : traces.points) p.keyInTime = "\t" + p.keyInTime;
  trace.str("");
  WriteTraceCsv(trace, traces.points);
  EXPECT_NE(trace.str().find("\r\n2024/01/02,'\t@SUM(9),"), std::string::npos) << trace.str();
}

}  // namespace
}  // namespace avgcost
