#include "engine/movement_ledger.h"

#include <algorithm>
#include <optional>
#include <stdexcept>
#include <string_view>

#include "settings/text.h"

namespace avgcost {
namespace {

// In a purchase source's select, where the purchase line's unit cost goes.
constexpr std::string_view kCostMark = "{COST}";

// One movement source as one row: its select, the columns the product and the stocktake date are
// matched on, and its grouping on each cost basis.
struct Source {
  const char* select;
  const char* productColumn;
  const char* dateColumn;
  const char* grouping;          // net cost basis
  const char* standardGrouping;  // standard cost basis
};

constexpr Source kSources[13] = {
    {"select FLAG,Bill_date,keyintime,cast(sum(qty+give_qty) as Double precision) AS QTY,sum(qty*{COST}) AS AMT from instorage_sub ",
     "prod_id", "Bill_date", " group by FLAG,bill_date,keyintime ", " group by FLAG,bill_date,3 "},
    {"select FLAG,Bill_date,keyintime,cast(sum(qty+give_qty)*-1 as Double precision) AS QTY,sum(qty*{COST}*-1) AS AMT from instoragebk_sub ",
     "prod_id", "Bill_date", " group by FLAG,bill_date,keyintime ", " group by FLAG,bill_date,3 "},
    {"select FLAG,Bill_date,keyintime,cast(sum(qty+give_qty)*-1 as Double precision) AS QTY,sum(amt) AS AMT from SAL_sub ",
     "prod_id", "Bill_date", " group by FLAG,bill_date,keyintime ", " group by FLAG,bill_date,3 "},
    {"select FLAG,Bill_date,keyintime,cast(sum(qty+give_qty) as Double precision) AS QTY,sum(amt) AS AMT from SALBK_sub ",
     "prod_id", "Bill_date", " group by FLAG,bill_date,keyintime ", " group by FLAG,bill_date,3 "},
    {"select cast('調整' as varchar(10)) as FLAG,Bill_date,keyintime,CAST(sum(e_qty) AS Double precision) AS QTY,CAST(0 AS Double precision) as AMT from chgqty_sub",
     "prod_id", "Bill_date", " group by 1,bill_date,keyintime ", " group by 1,bill_date,3 "},
    {"SELECT cast('銷門二' as varchar(10)) as FLAG,SAL_DATE AS BILL_DATE,cast('999999-000000 000' as varchar(20)) as keyintime,cast(SUM(T_SALQTY)*-1 as Double precision) AS QTY,CAST(0 AS Double precision) as AMT FROM POS_SUB_DET ",
     "D_PROD_ID", "SAL_DATE", "GROUP BY 1,SAL_DATE,3", "GROUP BY 1,SAL_DATE,3"},
    {"select cast('銷門市' as varchar(10)) as FLAG,SAL_date AS BILL_DATE,cast('999999-000000 000' as varchar(20)) as keyintime,cast(sum(SAL_QTY)*-1 as Double precision) AS QTY,sum(amt) AS AMT from POS_sub ",
     "prod_id", "SAL_DATE", " group by FLAG,SAL_date,3 ", " group by FLAG,SAL_date,3 "},
    {"select cast('撥入' as varchar(10)) as FLAG,BILL_DATE,keyintime,cast(sum(QTY) as Double precision) AS QTY,sum(amt) AS AMT from TRNIN_SUB ",
     "prod_id", "Bill_date", " group by FLAG,BILL_DATE,3 ", " group by FLAG,BILL_DATE,3 "},
    {"select cast('撥出' as varchar(10)) as FLAG,BILL_DATE,keyintime,cast(sum(QTY)*-1 as Double precision) AS QTY,sum(amt) AS AMT from TRNOUT_SUB ",
     "prod_id", "Bill_date", " group by FLAG,BILL_DATE,3 ", " group by FLAG,BILL_DATE,3 "},
    {"SELECT FLAG,BILL_DATE,keyintime,cast(SUM(T_SALQTY)*-1 as Double precision) AS QTY,CAST(0 AS Double precision) as AMT FROM SAL_SUB_DET ",
     "D_PROD_ID", "Bill_date", "GROUP BY FLAG,BILL_DATE,3 ", "GROUP BY FLAG,BILL_DATE,3 "},
    {"SELECT FLAG,BILL_DATE,keyintime,cast(SUM(T_SALQTY) as Double precision) AS QTY,CAST(0 AS Double precision) as AMT FROM SALBK_SUB_DET ",
     "D_PROD_ID", "Bill_date", "GROUP BY FLAG,BILL_DATE,3 ", "GROUP BY FLAG,BILL_DATE,3 "},
    {"select cast('加工成品' as varchar(10)) as FLAG,Bill_date,keyintime,cast(sum(QTY) as Double precision) AS QTY,sum(T_STD_AMT) AS AMT from ASMPROD_TARSUB ",
     "prod_id", "Bill_date", " group by FLAG,bill_date,3 ", " group by FLAG,bill_date,3 "},
    {"SELECT FLAG,BILL_DATE,keyintime,CAST(SUM(RU_QTY)*-1 AS Double precision )AS QTY,CAST(0 AS Double precision) as AMT FROM ASMPROD_SRCSUB ",
     "PROD_ID", "Bill_date", "GROUP BY FLAG,BILL_DATE,3 ", "GROUP BY FLAG,BILL_DATE,3 "},
};

// The source whose standard costs the pre-pass fills.
constexpr std::size_t kPurchaseSource = 0;

// A purchase line's unit cost: the net or the standard cost by the cost
// basis, plus the additional cost in that mode, read as the clean-up
// leaves it when `cleanedUp`.
std::string PurchaseCost(bool standard, ResetMode mode, bool cleanedUp) {
  std::string cost = standard ? "std_cost" : "net_cost";
  if (mode != ResetMode::AddCost) return cost;
  return "(" + cost + "+" + (cleanedUp ? AddCostAsCleanedUp("add_cost") : std::string("add_cost")) + ")";
}

}  // namespace

Lines BuildLedgerStatement(int costTax, ResetMode mode, bool fromStocktake, const LedgerView& view,
                           bool withoutPurchases) {
  if (costTax != 0 && costTax != 1)
    throw std::invalid_argument("cost basis " + std::to_string(costTax) + " builds no ledger");
  const bool standard = costTax == 1;
  Lines lines;
  lines.reserve(80);
  if (!fromStocktake) {
    lines.push_back(
        "select cast('期初' as varchar(10)) as FLAG,cast('2000/01/01' as varchar(10)) as bill_date,cast('000000-000000 000' as varchar(20)) as keyintime,cast(before_qty as Double precision) as qty,before_qty*first_cost as amt from product ");
    lines.push_back(" where prod_id = :PROD_ID ");
  } else {
    lines.push_back(
        "select cast('調整' as varchar(10)) as FLAG,Bill_date,keyintime,CAST(sum(NOW_QTY) AS Double precision) AS QTY,CAST(SUM(NOW_QTY*AVG_COST) AS Double precision) as AMT from chgqty_sub");
    lines.push_back(" where prod_id = :PROD_ID ");
    lines.push_back(" and Bill_date = :STOCKTAKE_DATE ");
    lines.push_back(standard ? " group by 1,bill_date,3 " : " group by 1,bill_date,keyintime ");
  }
  for (const Source& s : kSources) {
    if (withoutPurchases && &s == &kSources[kPurchaseSource]) continue;
    std::string select = s.select;
    if (const auto at = select.find(kCostMark); at != std::string::npos)
      select.replace(at, kCostMark.size(), PurchaseCost(standard, mode, view.afterPrePass));
    lines.push_back(" UNION ALL ");
    lines.push_back(select);
    lines.push_back(std::string(" where ") + s.productColumn + " = :PROD_ID ");
    if (fromStocktake) lines.push_back(std::string(" and ") + s.dateColumn + " > :STOCKTAKE_DATE ");
    lines.push_back(standard ? s.standardGrouping : s.grouping);
  }
  lines.push_back(" order by 2,3,1");
  return lines;
}

namespace {

// The statement's parameters besides the product.
void AddDateParams(Params& params, const Big5Text& stocktakeDate) {
  if (!Trim(stocktakeDate.Bytes()).empty()) params.push_back({"STOCKTAKE_DATE", stocktakeDate});
}

// Two texts as the database compares them: bytes, the shorter one padded
// with blanks, nulls first. Negative, zero or positive.
int CompareText(const Value& x, const Value& y) {
  if (x.IsNull() != y.IsNull()) return x.IsNull() ? -1 : 1;
  const std::string_view p = x.text.Bytes(), q = y.text.Bytes();
  for (std::size_t i = 0; i < std::max(p.size(), q.size()); ++i) {
    const auto c = static_cast<unsigned char>(i < p.size() ? p[i] : ' ');
    const auto d = static_cast<unsigned char>(i < q.size() ? q[i] : ' ');
    if (c != d) return c < d ? -1 : 1;
  }
  return 0;
}

// The ledger's order (date, key, flag), as the database sorts texts.
bool LedgerOrder(const std::vector<Value>& a, const std::vector<Value>& b) {
  for (const std::size_t column : {std::size_t{1}, std::size_t{2}, std::size_t{0}})
    if (const int c = CompareText(a[column], b[column]); c != 0) return c < 0;
  return false;
}

// A sum's null-aware addition, as SQL's sum: nulls add nothing.
void AddTo(Value& sum, const Value& term) {
  if (term.IsNull()) return;
  sum = sum.IsNull() ? term : Value::FromNumber(sum.number + term.number);
}

// The block's row columns: the ledger's five, then the document and, for
// the pre-pass's keys, the quantity alone and the additional cost's share.
enum BlockColumn : std::size_t { kProduct, kFlag, kDate, kKey, kQty, kAmt, kBill, kUnits, kAddAmt };

}  // namespace

void PurchaseBlock::Load(Connection& connection, const Big5Text& first, const Big5Text& last,
                         const Big5Text& stocktakeDate, int costTax, ResetMode mode, const LedgerView& view) {
  rows_.clear();
  const Source& purchases = kSources[kPurchaseSource];
  std::string select = purchases.select;
  select.replace(select.find(kCostMark), kCostMark.size(), PurchaseCost(costTax == 1, mode, view.afterPrePass));
  // The pre-pass changes the standard costs of whole documents' keys: each
  // key's lines are read apart, with their quantity, so that the cost it
  // leaves can take the place of the stored one.
  const bool prePass = view.afterPrePass && view.fills && costTax == 1;
  // "select FLAG,..." becomes "select PROD_ID,FLAG,...".
  Lines lines{"select PROD_ID," + select.substr(std::string_view("select ").size())};
  if (prePass) {
    lines.back().insert(lines.back().find(" from "),
                        std::string(",MASTERBILLID,sum(qty) AS UNITS,") +
                            (mode == ResetMode::AddCost ? "sum(qty*" + AddCostAsCleanedUp("add_cost") + ")"
                                                        : std::string("CAST(0 AS Double precision)")) +
                            " AS ADD_AMT");
  }
  lines.push_back(" where prod_id between :FIRST and :LAST ");
  if (!Trim(stocktakeDate.Bytes()).empty()) lines.push_back(" and Bill_date > :STOCKTAKE_DATE ");
  lines.push_back(prePass ? " group by PROD_ID,FLAG,bill_date,keyintime,MASTERBILLID order by 1,3,4,2,7"
                          : " group by PROD_ID,FLAG,bill_date,keyintime order by 1,3,4,2");
  Params params{{"FIRST", first}, {"LAST", last}};
  AddDateParams(params, stocktakeDate);
  std::vector<Value> open;  // the group being summed, in the pre-pass's reading
  auto keep = [&](std::vector<Value>&& row) {
    auto& rows = rows_[row[kProduct].AsText().Bytes()];
    row.resize(kAmt + 1);
    row.erase(row.begin());
    rows.push_back(std::move(row));
  };
  connection.Query(
      JoinLines(lines), params, [](const std::vector<std::string>&) {},
      [&](std::vector<Value>&& row) {
        if (!prePass) return keep(std::move(row));
        const std::optional<double> cost =
            row[kProduct].IsNull() || row[kBill].IsNull() || row[kKey].IsNull()
                ? std::nullopt
                : view.fills->CostOf(row[kProduct].AsText(), row[kBill].AsText(), row[kKey].AsText());
        if (cost) {
          row[kAmt] =
              row[kUnits].IsNull()
                  ? Value::Null()
                  : Value::FromNumber(*cost * row[kUnits].number + (row[kAddAmt].IsNull() ? 0 : row[kAddAmt].number));
        }
        // The documents of one date, key and flag make one ledger row.
        if (!open.empty() && CompareText(open[kProduct], row[kProduct]) == 0 &&
            CompareText(open[kFlag], row[kFlag]) == 0 && CompareText(open[kDate], row[kDate]) == 0 &&
            CompareText(open[kKey], row[kKey]) == 0) {
          AddTo(open[kQty], row[kQty]);
          AddTo(open[kAmt], row[kAmt]);
          return;
        }
        if (!open.empty()) keep(std::move(open));
        open = std::move(row);
      });
  if (!open.empty()) keep(std::move(open));
}

std::vector<std::vector<Value>> PurchaseBlock::Rows(const Big5Text& productId) const {
  const auto it = rows_.find(productId.Bytes());
  return it == rows_.end() ? std::vector<std::vector<Value>>{} : it->second;
}

bool PurchaseLinesNeedBlocks(Connection& connection) {
  bool indexed = false;
  connection.Query(
      "SELECT 1 FROM RDB$INDICES I JOIN RDB$INDEX_SEGMENTS S ON S.RDB$INDEX_NAME = I.RDB$INDEX_NAME "
      "WHERE I.RDB$RELATION_NAME = 'INSTORAGE_SUB' AND S.RDB$FIELD_NAME = 'PROD_ID' AND S.RDB$FIELD_POSITION = 0 "
      "AND COALESCE(I.RDB$INDEX_INACTIVE, 0) = 0",
      {}, [](const std::vector<std::string>&) {}, [&](std::vector<Value>&&) { indexed = true; }, 1);
  return !indexed;
}

void LoadLedger(Connection& connection, ResultSet& ledger, const Big5Text& productId, const Big5Text& stocktakeDate,
                int costTax, ResetMode mode, const LedgerView& view, PurchaseBlock* purchases) {
  const bool fromStocktake = !Trim(stocktakeDate.Bytes()).empty();
  Params params{{"PROD_ID", productId}};
  AddDateParams(params, stocktakeDate);
  // The text is the same for every product of a run: the connection
  // prepares it once.
  ledger.Load(connection, JoinLines(BuildLedgerStatement(costTax, mode, fromStocktake, view, purchases != nullptr)),
              params);
  if (purchases) ledger.MergeRows(purchases->Rows(productId), LedgerOrder);
}

}  // namespace avgcost
