// A whole store history reset end to end, in both modes, with the history
// option on. Every value below is worked out by hand in the comments.
#include <string>
#include <vector>

#include "engine_fixture.h"
#include "settings/big5.h"

namespace avgcost {
namespace {

using Lines = std::vector<std::string>;

// Products, in the order the run takes them:
//   A  opening stock, purchases with free goods, a purchase return, sales,
//      a sales return, an adjustment, store sales and their detail lines;
//   B  transfers in and out, sales and sales-return detail lines, an
//      assembly input that drives the stock negative, purchases onto the
//      negative stock, two purchases on one day;
//   C  assembly output, a purchase and a purchase return carrying an added
//      cost, a sale;
//   D  an opening balance and nothing else;
//   N  not kept in stock: never selected, never written.
//
// Ledger rows are listed as  date key flag: QTY, AMT  and then the running
// state after the row, q = quantity, a = average. Purchases use the net
// cost (cost basis 0).
class ScenarioTest : public test::EngineTest {
 protected:
  void SeedHistory() {
    // A: opening 10 at 4.
    //   2000/01/01 opening          +10            q 10  a 4
    //   01/05 purchase, two lines of one document:
    //         10 at 4 + 5 free, 5 at 4        QTY +20, AMT 60
    //         value 10*4 + 60 = 100, qty 30 -> a 100/30 = 3.3333..
    //         (written 3.333; the walk goes on with 3.3333..)       q 30
    //   01/08 sale 6 for 60         -6    history 3.333               q 24
    //   01/10 return to supplier 4 at 4: QTY -4, AMT -16
    //         value 24*3.3333.. - 16 = 80 - 16 = 64, qty 20 -> a 3.2  q 20
    //   01/12 sales return 4 for 40 +4    history 3.2                 q 24
    //   01/15 adjustment -2                                            q 22
    //   01/20 08:00 sale 2 for 20   -2    history 3.2 (before the
    //         evening purchase)                                        q 20
    //   01/20 18:00 purchase 12 at 8: QTY +12, AMT 96
    //         value 20*3.2 + 96 = 160, qty 32 -> a 5                   q 32
    //   01/20 store sale detail 3 and store sale 5 for 60: their fixed key
    //         puts them after the evening purchase   history 5        q 24
    //   final 5
    store.Product("A", 10, 4);
    store.Purchase("A", "2024/01/05", "240105-090000 001", 10, 4, 5);
    store.Purchase("A", "2024/01/05", "240105-090000 001", 5, 4);
    store.Sale("A", "2024/01/08", "240108-100000 001", 6, 60);
    store.PurchaseReturn("A", "2024/01/10", "240110-090000 001", 4, 4);
    store.SaleReturn("A", "2024/01/12", "240112-110000 001", 4, 40);
    store.Adjustment("A", "2024/01/15", "240115-080000 001", -2);
    store.Sale("A", "2024/01/20", "240120-080000 001", 2, 20);
    store.Purchase("A", "2024/01/20", "240120-180000 001", 12, 8);
    store.StoreSaleDetail("A", "A", "2024/01/20", 3);
    store.StoreSale("A", "2024/01/20", 5, 60);

    // B: opening 5 at 8.
    //   2000/01/01 opening          +5                                 q 5   a 8
    //   01/06 transfer in 5 for 40  +5    (the average does not move)  q 10
    //   01/09 sales detail 4        -4    history 8                    q 6
    //   01/11 assembly input 10     -10                                q -4
    //   01/13 transfer out 2 for 16 -2                                 q -6
    //   01/16 purchase 4 at 9: QTY +4, AMT 36
    //         stock was negative and stays negative (-2): a stays 8    q -2
    //   01/18 purchase 10 at 12 + 2 free: QTY +12, AMT 120
    //         stock was negative and ends at 10: the row's own unit
    //         cost 120/12 -> a 10                                      q 10
    //   01/22 sales-return detail 1 +1    history 10                   q 11
    //   01/25 09:00 purchase 9 at 15: AMT 135
    //         value 11*10 + 135 = 245, qty 20 -> a 12.25               q 20
    //   01/25 14:00 purchase 10 at 9: AMT 90
    //         value 245 + 90 = 335, qty 30 -> a 11.1666.. (11.167)     q 30
    //   final 11.167; the day's average of 01/25 is the later one, 11.167
    // Its purchase lines have no added cost at all (null), which only the
    // added-cost clean-up of the other mode turns into 0.
    store.Product("B", 5, 8);
    store.Transfer("B", "2024/01/06", "240106-090000 001", 5, 40, true);
    store.SaleDetail("B", "B", "2024/01/09", "240109-100000 001", 4);
    store.AssemblyInput("B", "2024/01/11", "240111-090000 001", 10);
    store.Transfer("B", "2024/01/13", "240113-090000 001", 2, 16, false);
    store.Purchase("B", "2024/01/16", "240116-090000 001", 4, 9);
    store.Purchase("B", "2024/01/18", "240118-090000 001", 10, 12, 2);
    store.SaleDetail("B", "B", "2024/01/22", "240122-100000 001", 1, true);
    store.Purchase("B", "2024/01/25", "240125-090000 001", 9, 15);
    store.Purchase("B", "2024/01/25", "240125-140000 001", 10, 9);
    db.Exec("UPDATE INSTORAGE_SUB SET ADD_COST = NULL, ADD_AMT = NULL WHERE PROD_ID = 'B'");

    // C: opening 0 at 20. Made from B on 01/11 (same document key).
    //   General (net cost):
    //   2000/01/01 opening          0                                  q 0   a 20
    //   01/11 assembly output 5 worth 110
    //         value 0*20 + 110 = 110, qty 5 -> a 22                    q 5
    //   01/14 purchase 5 at 24: AMT 120
    //         value 5*22 + 120 = 230, qty 10 -> a 23                   q 10
    //   01/17 sale 4 for 120        -4    history 23                   q 6
    //   01/19 return to supplier 2 at 24: QTY -2, AMT -48
    //         value 6*23 - 48 = 90, qty 4 -> a 22.5                    q 4
    //   01/23 assembly output 6 worth 150
    //         value 4*22.5 + 150 = 240, qty 10 -> a 24                 q 10
    //   final 24
    //   Added cost (net cost + 2 on the purchase and the return):
    //   01/11 as above -> a 22
    //   01/14 AMT 5*26 = 130: value 110 + 130 = 240, qty 10 -> a 24
    //   01/17 history 24
    //   01/19 AMT -2*26 = -52: value 6*24 - 52 = 92, qty 4 -> a 23
    //   01/23 value 4*23 + 150 = 242, qty 10 -> a 24.2
    //   final 24.2
    store.Product("C", 0, 20);
    store.AssemblyOutput("C", "2024/01/11", "240111-090000 001", 5, 110);
    store.Purchase("C", "2024/01/14", "240114-090000 001", 5, 24);
    store.Sale("C", "2024/01/17", "240117-100000 001", 4, 120);
    store.PurchaseReturn("C", "2024/01/19", "240119-090000 001", 2, 24);
    store.AssemblyOutput("C", "2024/01/23", "240123-090000 001", 6, 150);
    db.Exec("UPDATE INSTORAGE_SUB SET ADD_COST = 2 WHERE PROD_ID = 'C'");
    db.Exec("UPDATE INSTORAGEBK_SUB SET ADD_COST = 2 WHERE PROD_ID = 'C'");

    // D: opening 7 at 2.0625 and nothing else: the average stays the first
    // cost, written as 2.063 (a half, rounded away from zero).
    store.Product("D", 7, 2.0625);

    // N: not kept in stock. Its records keep their empty cost columns.
    store.Product("N", 3, 1, "N");
    store.Purchase("N", "2024/01/05", "240105-090000 002", 5, 2);
    store.Sale("N", "2024/01/08", "240108-100000 002", 1, 3);

    // The work table is emptied when a run starts, so a daily average of an
    // unstocked product can only get there while the run lasts. This
    // trigger puts one beside each of A's daily averages; the run's closing
    // clean-up must leave none of them. A stale row from before the run
    // goes as well.
    db.Exec("CREATE TABLE TEMP_DAYAVG (PROD_ID VARCHAR(20), CHG_DATE VARCHAR(10), AVG_COST DOUBLE PRECISION)");
    db.Exec("CREATE TRIGGER TEMP_DAYAVG_ALSO_N FOR TEMP_DAYAVG AFTER INSERT AS BEGIN "
            "IF (NEW.PROD_ID = 'A') THEN INSERT INTO TEMP_DAYAVG VALUES ('N', NEW.CHG_DATE, NEW.AVG_COST); END");
    db.Exec("INSERT INTO TEMP_DAYAVG VALUES ('N', '2023/12/31', 1)");
  }

  ResetOptions History(ResetMode mode) {
    ResetOptions o = Full(mode);
    o.historyOn = true;
    return o;
  }

  // Every row of a query, its columns joined by blanks, nulls as "null".
  Lines Table(const std::string& sql) {
    Lines out;
    for (const auto& row : db.Rows(sql)) {
      std::string line;
      for (const auto& field : row) {
        if (!line.empty()) line += ' ';
        line += field.IsNull() ? "null" : FromBig5(field.AsText());
      }
      out.push_back(line);
    }
    return out;
  }

  void ExpectClosedProperly() {
    EXPECT_TRUE(observer.errors.empty());
    EXPECT_EQ(db.TriggerStates(), "0000000");
    EXPECT_EQ(Table("SELECT YM_ID, TABLE_NAME, INI_DATE, END_DATE, NEXT_DATE, CHG_DATE FROM CARRY_LIST"),
              (Lines{"240303 平均成本重置 2024/03/03 2024/03/03 2024/02/27 2024/03/03"}));
  }
};

TEST_F(ScenarioTest, GeneralResetOfAWholeStoreHistory) {
  SeedHistory();
  const int hits = db.TriggerHits();
  RunSummary summary = Run(History(ResetMode::General));
  EXPECT_EQ(summary.products, 4u);
  EXPECT_EQ(summary.productsFailed, 0u);
  EXPECT_EQ(db.TriggerHits(), hits);  // every write ran with the stock triggers off

  EXPECT_EQ(observer.info, (Lines{"A重置中..", "A重置OK..5", "B重置中..", "B重置OK..11.167", "C重置中..",
                                  "C重置OK..24", "D重置中..", "D重置OK..2.063", "STEP6..ok", "成本重置完成...!",
                                  "STEP7..ok", "STEP8..ok"}));
  ExpectClosedProperly();

  // Purchase lines: the average before and after their ledger row. A's two
  // lines of 01/05 form one row and get the same pair; N is untouched.
  EXPECT_EQ(Table("SELECT PROD_ID, BILL_DATE, QTY, O_AVG, N_AVG FROM INSTORAGE_SUB "
                  "ORDER BY PROD_ID, KEYINTIME, QTY"),
            (Lines{"A 2024/01/05 5 4 3.333",             //
                   "A 2024/01/05 10 4 3.333",            //
                   "A 2024/01/20 12 3.2 5",              //
                   "B 2024/01/16 4 8 8",                 // negative stock stays negative
                   "B 2024/01/18 10 8 10",               // negative stock cleared: own cost
                   "B 2024/01/25 9 10 12.25",            //
                   "B 2024/01/25 10 12.25 11.167",       //
                   "C 2024/01/14 5 22 23",               //
                   "N 2024/01/05 5 null null"}));
  // Purchase return lines: the average after the return only.
  EXPECT_EQ(Table("SELECT PROD_ID, BILL_DATE, N_AVG FROM INSTORAGEBK_SUB ORDER BY PROD_ID"),
            (Lines{"A 2024/01/10 3.2", "C 2024/01/19 22.5"}));
  // Assembly output lines: before and after.
  EXPECT_EQ(Table("SELECT PROD_ID, BILL_DATE, O_AVG, N_AVG FROM ASMPROD_TARSUB ORDER BY BILL_DATE"),
            (Lines{"C 2024/01/11 20 22", "C 2024/01/23 22.5 24"}));

  // History: the average each record's ledger row was reached with.
  EXPECT_EQ(Table("SELECT PROD_ID, BILL_DATE, AVG_COST FROM SAL_SUB ORDER BY PROD_ID, KEYINTIME"),
            (Lines{"A 2024/01/08 3.333", "A 2024/01/20 3.2", "C 2024/01/17 23", "N 2024/01/08 null"}));
  EXPECT_EQ(Table("SELECT PROD_ID, BILL_DATE, AVG_COST FROM SALBK_SUB"), (Lines{"A 2024/01/12 3.2"}));
  EXPECT_EQ(Table("SELECT PROD_ID, BILL_DATE, D_COST FROM SAL_SUB_DET"), (Lines{"B 2024/01/09 8"}));
  EXPECT_EQ(Table("SELECT PROD_ID, BILL_DATE, D_COST FROM SALBK_SUB_DET"), (Lines{"B 2024/01/22 10"}));
  EXPECT_EQ(Table("SELECT PROD_ID, SAL_DATE, AVG_COST FROM POS_SUB"), (Lines{"A 2024/01/20 5"}));
  EXPECT_EQ(Table("SELECT PROD_ID, SAL_DATE, D_COST FROM POS_SUB_DET"), (Lines{"A 2024/01/20 5"}));

  // One daily average per product and day with a purchase, a return or an
  // assembly output; none for D and none left for N.
  EXPECT_EQ(Table("SELECT PROD_ID, CHG_DATE, AVG_COST FROM TEMP_DAYAVG ORDER BY PROD_ID, CHG_DATE"),
            (Lines{"A 2024/01/05 3.333", "A 2024/01/10 3.2", "A 2024/01/20 5",  //
                   "B 2024/01/16 8", "B 2024/01/18 10", "B 2024/01/25 11.167",  //
                   "C 2024/01/11 22", "C 2024/01/14 23", "C 2024/01/19 22.5", "C 2024/01/23 24"}));

  EXPECT_EQ(Table("SELECT PROD_ID, AVG_COST FROM PRODUCT ORDER BY PROD_ID"),
            (Lines{"A 5", "B 11.167", "C 24", "D 2.063", "N null"}));
  // The general mode leaves missing added costs alone.
  EXPECT_EQ(db.Text("SELECT COUNT(*) FROM INSTORAGE_SUB WHERE ADD_COST IS NULL"), "4");
}

TEST_F(ScenarioTest, AddedCostResetOfTheSameHistory) {
  SeedHistory();
  const int hits = db.TriggerHits();
  RunSummary summary = Run(History(ResetMode::AddCost));
  EXPECT_EQ(summary.products, 4u);
  EXPECT_EQ(summary.productsFailed, 0u);
  // The added-cost clean-up comes before the stock triggers are switched
  // off: its two updates of purchase lines each touch B's 4 lines, and each
  // line fires the 3 purchase line triggers, 2 * 4 * 3 = 24. Everything
  // after it (the purchase lines' averages included) fires none.
  EXPECT_EQ(db.TriggerHits(), hits + 24);

  // Only C carries an added cost; A, B and D end as in the general mode.
  EXPECT_EQ(observer.info, (Lines{"A重置中..", "A重置OK..5", "B重置中..", "B重置OK..11.167", "C重置中..",
                                  "C重置OK..24.2", "D重置中..", "D重置OK..2.063", "STEP6..ok", "成本重置完成...!",
                                  "STEP7..ok", "STEP8..ok"}));
  ExpectClosedProperly();

  // B's missing added costs became 0, so its purchases still count.
  EXPECT_EQ(db.Text("SELECT COUNT(*) FROM INSTORAGE_SUB WHERE ADD_COST IS NULL OR ADD_AMT IS NULL"), "0");

  EXPECT_EQ(Table("SELECT BILL_DATE, O_AVG, N_AVG FROM INSTORAGE_SUB WHERE PROD_ID = 'C'"),
            (Lines{"2024/01/14 22 24"}));
  EXPECT_EQ(Table("SELECT BILL_DATE, N_AVG FROM INSTORAGEBK_SUB WHERE PROD_ID = 'C'"), (Lines{"2024/01/19 23"}));
  EXPECT_EQ(Table("SELECT BILL_DATE, O_AVG, N_AVG FROM ASMPROD_TARSUB ORDER BY BILL_DATE"),
            (Lines{"2024/01/11 20 22", "2024/01/23 23 24.2"}));
  EXPECT_EQ(Table("SELECT PROD_ID, BILL_DATE, AVG_COST FROM SAL_SUB ORDER BY PROD_ID, KEYINTIME"),
            (Lines{"A 2024/01/08 3.333", "A 2024/01/20 3.2", "C 2024/01/17 24", "N 2024/01/08 null"}));
  EXPECT_EQ(Table("SELECT PROD_ID, CHG_DATE, AVG_COST FROM TEMP_DAYAVG ORDER BY PROD_ID, CHG_DATE"),
            (Lines{"A 2024/01/05 3.333", "A 2024/01/10 3.2", "A 2024/01/20 5",  //
                   "B 2024/01/16 8", "B 2024/01/18 10", "B 2024/01/25 11.167",  //
                   "C 2024/01/11 22", "C 2024/01/14 24", "C 2024/01/19 23", "C 2024/01/23 24.2"}));
  EXPECT_EQ(Table("SELECT PROD_ID, AVG_COST FROM PRODUCT ORDER BY PROD_ID"),
            (Lines{"A 5", "B 11.167", "C 24.2", "D 2.063", "N null"}));
}

}  // namespace
}  // namespace avgcost
