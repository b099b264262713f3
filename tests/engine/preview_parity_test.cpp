// A preview and the real run on the same small databases give the same
// cost report and the same error lines, byte for byte: the pre-pass's
// shared keys, the add-cost clean-up, a product the run fails, the
// stocktake and the specified date.
#include <functional>
#include <sstream>

#include "engine/cost_report.h"
#include "engine/observer_fan.h"
#include "engine_fixture.h"

namespace avgcost {
namespace {

using Cell = test::TestDatabase::Cell;

// One database and one set of options, with the start of the report line they must give. A nullptr
// `afterARun` or `options` means that step is left out, as both are tested before the call; `seed`
// is called untested, so each case must set it.
struct Case {
  const char* name;
  // With 1 a purchase line is valued at STD_COST, with 0 at NET_COST: the same SharedKey rows give
  // 10.568 and 9.27.
  int costTax;
  ResetMode mode;
  std::function<void(test::TestDatabase&, test::StoreHistory&)> seed;
  // Set: a real run goes first, then this changes the database.
  std::function<void(test::TestDatabase&, test::StoreHistory&)> afterARun;
  std::function<void(ResetOptions&)> options;
  // A line of the report (product, old, new, difference, ...) the real run gives.
  const char* expectLine;
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of Case.
// Without it a failing test would print its parameter as raw bytes.
void PrintTo(const Case& c, std::ostream* out) { *out << c.name; }

// Kept as text, so a difference in rounding, in a column or in the order of the lines fails the
// comparison as well.
struct Report {
  std::string csv;
  std::vector<std::string> errors, causes;
};

// A purchase line of its own document `bill`, key `key`.
void Line(test::TestDatabase& db, const std::string& id, const std::string& bill, const std::string& key,
          const std::string& date, double qty, double stdCost, Cell price, Cell pack, double amt = 1,
          Cell addCost = 0.0) {
  // NET_COST is 9 on every line, so on the net basis the result does not hang on price, pack or
  // standard cost. A candidate is written with `stdCost` 0 and is to be costed at price / pack. A
  // Cell of std::nullopt stores NULL, which is another input than 0.
  db.Insert("INSTORAGE_SUB", {{"PROD_ID", id},
                              {"MASTERBILLID", bill},
                              {"KEYINTIME", key},
                              {"BILL_DATE", date},
                              {"FLAG", "進貨"},
                              {"BILL_KIND", "一般"},
                              {"QTY", qty},
                              {"GIVE_QTY", 0.0},
                              {"NET_COST", 9.0},
                              {"STD_COST", stdCost},
                              {"V_PRICE", price},
                              {"PACK_QTY", pack},
                              {"AMT", amt},
                              {"ADD_COST", addCost},
                              {"ADD_AMT", 0.0}});
}

// Two lines of one document and key: a candidate (120 a pack of 12) and
// a line with a standard cost of its own.
void SharedKey(test::TestDatabase& db, test::StoreHistory& store) {
  store.Product("Q", 1, 1);
  store.Product("P", 10, 10);
  // On the standard basis both lines of K1 cost 10, the second not its own 11: (10*10 + 10*10 +
  // 10*10 + 7*13) / 37 = 391 / 37 = 10.568. Had it kept 11 the result would be 10.838. On the net
  // basis it is (100 + 27*9) / 37 = 9.27. The sale takes stock out at the average and leaves the
  // average as it is.
  Line(db, "P", "B1", "K1", "2024/01/02", 10, 0, 120.0, 12.0);
  Line(db, "P", "B1", "K1", "2024/01/02", 10, 11, 50.0, 5.0, 0);
  Line(db, "P", "B2", "K2", "2024/01/03", 7, 13, 0.0, 1.0);
  store.Sale("P", "2024/01/04", "S1", 5, 100);
}

// The expected figures can be worked by hand: the value of the opening stock and of the purchases,
// divided by their quantity, to three decimals. An empty second field means the product had no
// cost before the run. The comma that ends a figure keeps a longer number from matching.
std::vector<Case> Cases() {
  return {
      {"SharedKeyStandardBasis", 1, ResetMode::General, SharedKey, nullptr, nullptr, "P,,10.568,"},
      {"SharedKeyNetBasis", 0, ResetMode::General, SharedKey, nullptr, nullptr, "P,,9.27,"},
      {"SharedKeyAdditionalCost", 1, ResetMode::AddCost,
       [](test::TestDatabase& db, test::StoreHistory& store) {
         store.Product("P", 10, 10);
         // The NULL additional costs count as 0. The second line takes 10 from its key and adds
         // its own 2 per unit: (100 + 10*10 + 4*12 + 6*12) / 30 = 320 / 30 = 10.667.
         Line(db, "P", "B1", "K1", "2024/01/02", 10, 0, 120.0, 12.0, 1, std::nullopt);
         Line(db, "P", "B1", "K1", "2024/01/02", 4, 11, 50.0, 5.0, 0, 2.0);
         Line(db, "P", "B3", "K3", "2024/01/03", 6, 12, 1.0, 1.0, 0, std::nullopt);
       },
       nullptr, nullptr, "P,,10.667,"},
      {"SeveralCandidatesOnOneKey", 1, ResetMode::General,
       [](test::TestDatabase& db, test::StoreHistory& store) {
         store.Product("P", 10, 10);
         Line(db, "P", "B1", "K1", "2024/01/02", 10, 0, 120.0, 12.0);
         // The candidates come to 10, 20 and 15 a unit. The result needs 600 for the four lines,
         // (100 + 600) / 50 = 14, which the last candidate's 15 on each line gives. The third line
         // cannot keep its own 3: that would make 11.6.
         Line(db, "P", "B1", "K1", "2024/01/02", 10, 0, 240.0, 12.0);
         Line(db, "P", "B1", "K1", "2024/01/02", 10, 3, 0.0, 1.0, 0);
         Line(db, "P", "B1", "K1", "2024/01/02", 10, 0, 180.0, 12.0);
       },
       nullptr, nullptr, "P,,14,"},
      {"PackZeroOrNullAndNullPrice", 1, ResetMode::General,
       [](test::TestDatabase& db, test::StoreHistory& store) {
         store.Product("P", 10, 10);
         // A pack of 0 or NULL counts as 1, so B1 costs 30 and both lines of B2 cost 24. A NULL
         // price gives 0, which also replaces the 8 on the second line of B3: (100 + 300 + 480 +
         // 0) / 60 = 14.667.
         Line(db, "P", "B1", "K1", "2024/01/02", 10, 0, 30.0, 0.0);
         Line(db, "P", "B2", "K2", "2024/01/02", 10, 0, 24.0, std::nullopt);
         Line(db, "P", "B2", "K2", "2024/01/02", 10, 5, 1.0, 1.0, 0);
         Line(db, "P", "B3", "K3", "2024/01/03", 10, 0, std::nullopt, 2.0);
         Line(db, "P", "B3", "K3", "2024/01/03", 10, 8, 1.0, 1.0, 0);
       },
       nullptr, nullptr, "P,,14.667,"},
      {"AfterARun", 1, ResetMode::General, SharedKey,
       [](test::TestDatabase& db, test::StoreHistory&) {
         // A zero price stays a candidate, and a line added to its key
         // takes its zero; a new candidate fills its own key.
         Line(db, "P", "B5", "K5", "2024/01/06", 10, 0, 0.0, 1.0);
         // The first run left 37 units at 10.568, of which the sale takes 5. Both lines of K4 then
         // come in at 60 / 4 = 15 and the 15 units of K5 at 0: (32*10.568 + 300) / 67 = 9.525.
         Line(db, "P", "B4", "K4", "2024/01/05", 10, 0, 60.0, 4.0);
         Line(db, "P", "B4", "K4", "2024/01/05", 10, 7, 1.0, 1.0, 0);
         Line(db, "P", "B5", "K5", "2024/01/06", 5, 20, 1.0, 1.0, 0);
       },
       nullptr, "P,10.568,9.525,"},
      {"ProductIdLongerThanTheWorkTable", 0, ResetMode::General,
       [](test::TestDatabase& db, test::StoreHistory& store) {
         // A store whose product ids outgrew the work table's column.
         const std::string key = db.Text(
             "SELECT TRIM(RDB$CONSTRAINT_NAME) FROM RDB$RELATION_CONSTRAINTS "
             "WHERE RDB$RELATION_NAME = 'PRODUCT' AND RDB$CONSTRAINT_TYPE = 'PRIMARY KEY'");
         // The key's name is read from the system tables because Firebird generates one when none
         // was given. The key is dropped while its column is widened and made again below.
         db.Exec("ALTER TABLE PRODUCT DROP CONSTRAINT " + key);
         // These columns must all hold the 25-byte id. TEMP_DAYAVG is left at 20, so the write to
         // it is the one refused.
         for (const char* column :
              {"PRODUCT.PROD_ID", "INSTORAGE_SUB.PROD_ID", "INSTORAGEBK_SUB.PROD_ID", "SAL_SUB.PROD_ID",
               "SALBK_SUB.PROD_ID", "CHGQTY_SUB.PROD_ID", "POS_SUB.PROD_ID", "POS_SUB_DET.D_PROD_ID",
               "TRNIN_SUB.PROD_ID", "TRNOUT_SUB.PROD_ID", "SAL_SUB_DET.D_PROD_ID", "SALBK_SUB_DET.D_PROD_ID",
               "ASMPROD_TARSUB.PROD_ID", "ASMPROD_SRCSUB.PROD_ID"}) {
           const std::string name = column;
           const std::size_t dot = name.find('.');
           db.Exec("ALTER TABLE " + name.substr(0, dot) + " ALTER " + name.substr(dot + 1) + " TYPE VARCHAR(30)");
         }
         db.Exec("ALTER TABLE PRODUCT ADD PRIMARY KEY (PROD_ID)");
         for (const std::string id : {"A", "LONG-ID-0123456789-ABCDEF", "Z"}) {
           store.Product(id, 10, 5);
           store.Purchase(id, "2024/01/02", "K1", 10, 7);
           store.Sale(id, "2024/01/03", "S1", 4, 40);
         }
       },
       nullptr, nullptr,
       "LONG-ID-0123456789-ABCDEF,,,,,,3,failed,writing the daily average was refused: the product id is 25 bytes long; "
       "TEMP_DAYAVG.PROD_ID holds 20"},
      {"CostBeyondAHistoryColumn", 0, ResetMode::General,
       [](test::TestDatabase& db, test::StoreHistory& store) {
         db.Exec("ALTER TABLE SAL_SUB DROP AVG_COST");
         db.Exec("ALTER TABLE SAL_SUB ADD AVG_COST NUMERIC(4,2)");  // at most 327.67
         // The history column takes 300 but not 500, so of the two products only B is refused.
         store.Product("A", 10, 300);
         store.Sale("A", "2024/01/03", "S1", 4, 40);
         store.Product("B", 10, 500);
         store.Sale("B", "2024/01/03", "S1", 4, 40);
       },
       nullptr, nullptr,
       "B,,,,,,2,failed,writing the history cost was refused: the cost 500 is beyond the range of SAL_SUB.AVG_COST"},
      {"StocktakeDate", 1, ResetMode::General,
       [](test::TestDatabase& db, test::StoreHistory& store) {
         store.Product("P", 10, 10);
         Line(db, "P", "B1", "K1", "2024/01/02", 10, 0, 120.0, 12.0);
         store.StocktakeDocument("2024/01/03");
         // The count restarts the stock at 20 units of 8. Both lines of B2 cost 60 / 3 = 20: (160
         // + 400) / 40 = 14. Without the stocktake it would be 15.
         store.StocktakeLine("P", "2024/01/03", "T1", 20, 8);
         Line(db, "P", "B2", "K2", "2024/01/04", 10, 0, 60.0, 3.0);
         Line(db, "P", "B2", "K2", "2024/01/04", 10, 4, 1.0, 1.0, 0);
       },
       nullptr,
       [](ResetOptions& o) {
         o.stocktakeOn = true;
         o.stocktakeText = "2024/01/03";
       },
       "P,,14,"},
      {"SpecifiedDateNarrowsThePrePass", 1, ResetMode::General,
       [](test::TestDatabase& db, test::StoreHistory& store) {
         store.Product("P", 10, 10);
         // This key lies before the specified date, so the pre-pass leaves its lines at 0 and 6,
         // yet they still count in the average. Only B2 is filled, at 20: (100 + 0 + 60 + 400) /
         // 50 = 11.2. Filling both keys would give 14.
         Line(db, "P", "B1", "K1", "2024/01/02", 10, 0, 120.0, 12.0);
         Line(db, "P", "B1", "K1", "2024/01/02", 10, 6, 1.0, 1.0, 0);
         Line(db, "P", "B2", "K2", "2024/01/04", 10, 0, 60.0, 3.0);
         Line(db, "P", "B2", "K2", "2024/01/04", 10, 4, 1.0, 1.0, 0);
       },
       nullptr,
       [](ResetOptions& o) {
         o.specifiedDateOn = true;
         o.specifiedDate = "2024/01/03";
       },
       "P,,11.2,"},
  };
}

class PreviewParityTest : public test::EngineTest, public ::testing::WithParamInterface<Case> {
 protected:
  // Runs once on the test's database and collects what it reported. The fan passes the run's
  // events to the log and the cost report alike, so both describe the same run.
  Report Reset(const Case& c, bool preview) {
    test::RecordingObserver log;
    CostReport report;
    ObserverFan fan({&log, &report});
    ResetRun run(db.Conn(), fan, c.costTax, [this] { return today; });
    ResetOptions options = Full(c.mode);
    // History is on so that a cost the history column cannot hold comes up. The case's own options
    // are applied last and can override these.
    options.historyOn = true;
    options.preview = preview;
    if (c.options) c.options(options);
    run.Run(options);
    std::ostringstream csv;
    report.WriteCsv(csv);
    return {csv.str(), log.errors, log.causes};
  }
};

TEST_P(PreviewParityTest, PreviewReportsWhatTheRunDoes) {
  const Case& c = GetParam();
  c.seed(db, store);
  if (c.afterARun) {
    // This run stores the old cost and the filled standard costs that the second seeding builds
    // on.
    Reset(c, false);
    c.afterARun(db, store);
  }
  // The preview must go first: the real run stores new costs, and a preview after it would start
  // from another database.
  const Report preview = Reset(c, true);
  const Report real = Reset(c, false);
  EXPECT_EQ(preview.csv, real.csv);
  EXPECT_EQ(preview.errors, real.errors);
  EXPECT_EQ(preview.causes, real.causes);
  // Two equal reports could still be wrong in the same way, so the real one is also held to a
  // known figure. The newline ties the match to the start of a line.
  EXPECT_NE(real.csv.find(std::string("\n") + c.expectLine), std::string::npos) << real.csv;
}

// The case names become test names, so they must be unique and made of letters and digits.
INSTANTIATE_TEST_SUITE_P(Databases, PreviewParityTest, ::testing::ValuesIn(Cases()),
                         [](const ::testing::TestParamInfo<Case>& info) { return info.param.name; });

}  // namespace
}  // namespace avgcost
