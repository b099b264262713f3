#include "engine/movement_ledger.h"

#include <algorithm>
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
// basis, plus the additional cost in that mode. `fillStandard` and
// `fillAdd` read a missing standard cost and a null additional cost as the
// pre-pass and the clean-up would write them, with the same arithmetic.
std::string PurchaseCost(bool standard, ResetMode mode, bool fillStandard, bool fillAdd, bool fromSpecifiedDate) {
  std::string cost = standard ? "std_cost" : "net_cost";
  if (fillStandard && standard)
    cost = std::string("iif(std_cost = 0 and amt <> 0 and bill_kind = '一般'") +
           (fromSpecifiedDate ? " and bill_date >= :SPECIFIED_DATE" : "") +
           ", coalesce(v_price, 0) / coalesce(nullif(pack_qty, 0), 1), std_cost)";
  if (mode != ResetMode::AddCost) return cost;
  return "(" + cost + (fillAdd ? "+coalesce(add_cost, 0))" : "+add_cost)");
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
  const bool fromSpecifiedDate = !view.specifiedDate.empty();
  for (const Source& s : kSources) {
    if (withoutPurchases && &s == &kSources[kPurchaseSource]) continue;
    std::string select = s.select;
    const bool filledHere = view.afterPrePass && &s == &kSources[kPurchaseSource];
    if (const auto at = select.find(kCostMark); at != std::string::npos)
      select.replace(at, kCostMark.size(),
                     PurchaseCost(standard, mode, filledHere, view.afterPrePass, fromSpecifiedDate));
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
void AddDateParams(Params& params, const Big5Text& stocktakeDate, int costTax, const LedgerView& view) {
  if (!Trim(stocktakeDate.Bytes()).empty()) params.push_back({"STOCKTAKE_DATE", stocktakeDate});
  if (view.afterPrePass && costTax == 1 && !view.specifiedDate.empty())
    params.push_back({"SPECIFIED_DATE", view.specifiedDate});
}

// The ledger's order (date, key, flag), as the database sorts texts:
// bytes compared with the shorter one padded with blanks, nulls first.
bool LedgerOrder(const std::vector<Value>& a, const std::vector<Value>& b) {
  for (const std::size_t column : {std::size_t{1}, std::size_t{2}, std::size_t{0}}) {
    const Value &x = a[column], &y = b[column];
    if (x.IsNull() != y.IsNull()) return x.IsNull();
    const std::string_view p = x.text.Bytes(), q = y.text.Bytes();
    for (std::size_t i = 0; i < std::max(p.size(), q.size()); ++i) {
      const auto c = static_cast<unsigned char>(i < p.size() ? p[i] : ' ');
      const auto d = static_cast<unsigned char>(i < q.size() ? q[i] : ' ');
      if (c != d) return c < d;
    }
  }
  return false;
}

}  // namespace

void PurchaseBlock::Load(Connection& connection, const Big5Text& first, const Big5Text& last,
                         const Big5Text& stocktakeDate, int costTax, ResetMode mode, const LedgerView& view) {
  rows_.clear();
  const Source& purchases = kSources[kPurchaseSource];
  std::string select = purchases.select;
  select.replace(select.find(kCostMark), kCostMark.size(),
                 PurchaseCost(costTax == 1, mode, view.afterPrePass, view.afterPrePass, !view.specifiedDate.empty()));
  // "select FLAG,..." becomes "select PROD_ID,FLAG,...".
  Lines lines{"select PROD_ID," + select.substr(std::string_view("select ").size()),
              " where prod_id between :FIRST and :LAST "};
  if (!Trim(stocktakeDate.Bytes()).empty()) lines.push_back(" and Bill_date > :STOCKTAKE_DATE ");
  lines.push_back(" group by PROD_ID,FLAG,bill_date,keyintime order by 1,3,4,2");
  Params params{{"FIRST", first}, {"LAST", last}};
  AddDateParams(params, stocktakeDate, costTax, view);
  connection.Query(
      JoinLines(lines), params, [](const std::vector<std::string>&) {},
      [&](std::vector<Value>&& row) {
        auto& rows = rows_[row[0].AsText().Bytes()];
        row.erase(row.begin());
        rows.push_back(std::move(row));
      });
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
  AddDateParams(params, stocktakeDate, costTax, view);
  // The text is the same for every product of a run: the connection
  // prepares it once.
  ledger.Load(connection, JoinLines(BuildLedgerStatement(costTax, mode, fromStocktake, view, purchases != nullptr)),
              params);
  if (purchases) ledger.MergeRows(purchases->Rows(productId), LedgerOrder);
}

}  // namespace avgcost
