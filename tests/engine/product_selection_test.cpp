// Which products a run works on.
#include "engine/product_selection.h"
#include "db/result_set.h"
#include "engine_fixture.h"
#include "settings/big5.h"

namespace avgcost {
namespace {

// One set of products, each there to be let in or kept out by a particular rule; the table of
// cases below relies on these exact dates.
class ProductSelectionTest : public test::EngineTest {
 protected:
  void SetUp() override {
    store.Product("A9", 0, 1, "Y", "2024/03/05");
    store.Product("A10", 0, 1, "Y", "2024/02/01");
    store.Product("BUY", 0, 1, "Y", "2024/01/01");
    store.Product("RET", 0, 1, "Y", "2024/01/01");
    store.Product("ASM", 0, 1, "Y", "2024/01/01");
    store.Product("OLD", 0, 1, "Y", "2024/01/01");
    // Changed and purchased after the cases' date, so only its stock flag keeps it out.
    store.Product("NOSTOCK", 0, 1, "N", "2024/03/05");
    store.Product(" PAD", 0, 1, "Y", "2024/01/01");
    // Inserted directly to get a NULL change date: it is selected when no date is asked for, but
    // not by change date, even with an empty one.
    db.Insert("PRODUCT", {{"PROD_ID", "NODATE"}, {"STOCK_QTY", "Y"}, {"CHG_DATE", std::nullopt}});
    // Dated on the very day the cases ask for, which counts as since; OLD, a day earlier, does
    // not.
    store.Purchase("BUY", "2024/03/01", "K1", 1, 1);
    store.Purchase("OLD", "2024/02/29", "K2", 1, 1);
    store.Purchase("NOSTOCK", "2024/03/02", "K3", 1, 1);
    store.PurchaseReturn("RET", "2024/03/02", "K4", 1, 1);
    store.AssemblyOutput("ASM", "2024/03/02", "K5", 1, 1);
  }

  // Joins the ids in the order they were selected, without trimming them, so a case checks order
  // and leading blanks too. An empty selection gives an empty string. The id goes in as Big5, the
  // encoding the database text is read back from.
  std::string Select(const ResetOptions& o) {
    ResultSet list;
    SelectProducts(db.Conn(), list, o, ToBig5(o.productId));
    std::string ids;
    for (; !list.Eof(); list.Next()) ids += (ids.empty() ? "" : ",") + FromBig5(list.Text("PROD_ID"));
    return ids;
  }
};

TEST_F(ProductSelectionTest, TheFourWays) {
  // Condition 0 goes by the dates of purchases and returns, 1 by the product's change date. With
  // the date off, or with a product id that is not blank, neither is looked at.
  struct Case {
    const char* what;
    bool dateOn;
    const char* date;
    int condition;
    const char* productId;
    ResetMode mode;
    const char* expected;
  } cases[] = {
      {"all stocked, text order", false, "", 0, "", ResetMode::General, " PAD,A10,A9,ASM,BUY,NODATE,OLD,RET"},
      {"purchases or returns since", true, "2024/03/01", 0, "", ResetMode::General, "BUY,RET"},
      {"assembly output counts in AddCost", true, "2024/03/01", 0, "", ResetMode::AddCost, "ASM,BUY,RET"},
      {"changed since", true, "2024/03/01", 1, "", ResetMode::General, "A9"},
      {"empty date: any dated purchase", true, "    /  /  ", 0, "", ResetMode::General, "BUY,OLD,RET"},
      {"empty date: any change date", true, "    /  /  ", 1, "", ResetMode::General, " PAD,A10,A9,ASM,BUY,OLD,RET"},
      {"single product ignores the date", true, "2099/01/01", 1, "OLD", ResetMode::General, "OLD"},
      {"blank id means all", false, "", 0, "   ", ResetMode::General, " PAD,A10,A9,ASM,BUY,NODATE,OLD,RET"},
      {"id compared as typed", false, "", 0, " OLD", ResetMode::General, ""},
      {"trailing blanks pad in SQL comparisons", false, "", 0, "OLD  ", ResetMode::General, "OLD"},
      {"leading blank stored", false, "", 0, " PAD", ResetMode::General, " PAD"},
      {"not kept in stock", false, "", 0, "NOSTOCK", ResetMode::General, ""},
      {"quotes stay a value", false, "", 0, "A9' OR '1'='1", ResetMode::General, ""},
  };
  for (const auto& c : cases) {
    ResetOptions o;
    // Set in every case, even to false: the specified date is on by default, and a case without a
    // date would otherwise be narrowed by it.
    o.specifiedDateOn = c.dateOn;
    o.specifiedDate = c.date;
    o.condition = c.condition;
    o.productId = c.productId;
    o.mode = c.mode;
    // The description is printed on failure, as all cases share one test and the loop goes on
    // after a mismatch.
    EXPECT_EQ(Select(o), c.expected) << c.what;
  }
}

}  // namespace
}  // namespace avgcost
