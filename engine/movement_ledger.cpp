#include "engine/movement_ledger.h"

#include <stdexcept>
#include <string_view>

#include "engine/text_util.h"

namespace avgcost {
namespace {

struct Source {
  const char* select;
  const char* productColumn;
  const char* dateColumn;
  const char* grouping;
};

// The thirteen movement sources, as read at net cost in the general mode.
// The cost basis and the mode replace lines below.
constexpr Source kSources[13] = {
    {"select FLAG,Bill_date,keyintime,cast(sum(qty+give_qty) as Double precision) AS QTY,sum(qty*net_cost) AS AMT from instorage_sub ",
     "prod_id", "Bill_date", " group by FLAG,bill_date,keyintime "},
    {"select FLAG,Bill_date,keyintime,cast(sum(qty+give_qty)*-1 as Double precision) AS QTY,sum(qty*net_cost*-1) AS AMT from instoragebk_sub ",
     "prod_id", "Bill_date", " group by FLAG,bill_date,keyintime "},
    {"select FLAG,Bill_date,keyintime,cast(sum(qty+give_qty)*-1 as Double precision) AS QTY,sum(amt) AS AMT from SAL_sub ",
     "prod_id", "Bill_date", " group by FLAG,bill_date,keyintime "},
    {"select FLAG,Bill_date,keyintime,cast(sum(qty+give_qty) as Double precision) AS QTY,sum(amt) AS AMT from SALBK_sub ",
     "prod_id", "Bill_date", " group by FLAG,bill_date,keyintime "},
    {"select cast('調整' as varchar(10)) as FLAG,Bill_date,keyintime,CAST(sum(e_qty) AS Double precision) AS QTY,CAST(0 AS Double precision) as AMT from chgqty_sub",
     "prod_id", "Bill_date", " group by 1,bill_date,keyintime "},
    {"SELECT cast('銷門二' as varchar(10)) as FLAG,SAL_DATE AS BILL_DATE,cast('999999-000000 000' as varchar(20)) as keyintime,cast(SUM(T_SALQTY)*-1 as Double precision) AS QTY,CAST(0 AS Double precision) as AMT FROM POS_SUB_DET ",
     "D_PROD_ID", "SAL_DATE", "GROUP BY 1,SAL_DATE,3"},
    {"select cast('銷門市' as varchar(10)) as FLAG,SAL_date AS BILL_DATE,cast('999999-000000 000' as varchar(20)) as keyintime,cast(sum(SAL_QTY)*-1 as Double precision) AS QTY,sum(amt) AS AMT from POS_sub ",
     "prod_id", "SAL_DATE", " group by FLAG,SAL_date,3 "},
    {"select cast('撥入' as varchar(10)) as FLAG,BILL_DATE,keyintime,cast(sum(QTY) as Double precision) AS QTY,sum(amt) AS AMT from TRNIN_SUB ",
     "prod_id", "Bill_date", " group by FLAG,BILL_DATE,3 "},
    {"select cast('撥出' as varchar(10)) as FLAG,BILL_DATE,keyintime,cast(sum(QTY)*-1 as Double precision) AS QTY,sum(amt) AS AMT from TRNOUT_SUB ",
     "prod_id", "Bill_date", " group by FLAG,BILL_DATE,3 "},
    {"SELECT FLAG,BILL_DATE,keyintime,cast(SUM(T_SALQTY)*-1 as Double precision) AS QTY,CAST(0 AS Double precision) as AMT FROM SAL_SUB_DET ",
     "D_PROD_ID", "Bill_date", "GROUP BY FLAG,BILL_DATE,3 "},
    {"SELECT FLAG,BILL_DATE,keyintime,cast(SUM(T_SALQTY) as Double precision) AS QTY,CAST(0 AS Double precision) as AMT FROM SALBK_SUB_DET ",
     "D_PROD_ID", "Bill_date", "GROUP BY FLAG,BILL_DATE,3 "},
    {"select cast('加工成品' as varchar(10)) as FLAG,Bill_date,keyintime,cast(sum(QTY) as Double precision) AS QTY,sum(T_STD_AMT) AS AMT from ASMPROD_TARSUB ",
     "prod_id", "Bill_date", " group by FLAG,bill_date,3 "},
    {"SELECT FLAG,BILL_DATE,keyintime,CAST(SUM(RU_QTY)*-1 AS Double precision )AS QTY,CAST(0 AS Double precision) as AMT FROM ASMPROD_SRCSUB ",
     "PROD_ID", "Bill_date", "GROUP BY FLAG,BILL_DATE,3 "},
};

enum SourceIndex { kPurchases = 0, kPurchaseReturns = 1, kSales = 2, kSalesReturns = 3, kAdjustments = 4 };

// The purchase and purchase-return selections by cost basis and mode.
const char* PurchaseSelect(int costTax, ResetMode mode) {
  static const char* const k[2][2] = {
      {"select FLAG,Bill_date,keyintime,cast(sum(qty+give_qty) as Double precision) AS QTY,sum(qty*net_cost) AS AMT from instorage_sub ",
       "select FLAG,Bill_date,keyintime,cast(sum(qty+give_qty) as Double precision) AS QTY,sum(qty*(net_cost+add_cost)) AS AMT from instorage_sub "},
      {"select FLAG,Bill_date,keyintime,cast(sum(qty+give_qty) as Double precision) AS QTY,sum(qty*std_cost) AS AMT from instorage_sub ",
       "select FLAG,Bill_date,keyintime,cast(sum(qty+give_qty) as Double precision) AS QTY,sum(qty*(std_cost+add_cost)) AS AMT from instorage_sub "}};
  return k[costTax][mode == ResetMode::AddCost];
}

const char* PurchaseReturnSelect(int costTax, ResetMode mode) {
  static const char* const k[2][2] = {
      {"select FLAG,Bill_date,keyintime,cast(sum(qty+give_qty)*-1 as Double precision) AS QTY,sum(qty*net_cost*-1) AS AMT from instoragebk_sub ",
       "select FLAG,Bill_date,keyintime,cast(sum(qty+give_qty)*-1 as Double precision) AS QTY,sum(qty*(net_cost+add_cost)*-1) AS AMT from instoragebk_sub "},
      {"select FLAG,Bill_date,keyintime,cast(sum(qty+give_qty)*-1 as Double precision) AS QTY,sum(qty*std_cost*-1) AS AMT from instoragebk_sub ",
       "select FLAG,Bill_date,keyintime,cast(sum(qty+give_qty)*-1 as Double precision) AS QTY,sum(qty*(std_cost+add_cost)*-1) AS AMT from instoragebk_sub "}};
  return k[costTax][mode == ResetMode::AddCost];
}

}  // namespace

Lines BuildLedgerStatement(int costTax, ResetMode mode, bool fromStocktake) {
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
  for (int i = 0; i < 13; ++i) {
    const Source& s = kSources[i];
    std::string select = s.select;
    std::string grouping = s.grouping;
    if (i == kPurchases) select = PurchaseSelect(costTax, mode);
    if (i == kPurchaseReturns) select = PurchaseReturnSelect(costTax, mode);
    if (standard) {
      if (i <= kSalesReturns) grouping = " group by FLAG,bill_date,3 ";
      if (i == kAdjustments) grouping = " group by 1,bill_date,3 ";
    }
    lines.push_back(" UNION ALL ");
    lines.push_back(select);
    lines.push_back(std::string(" where ") + s.productColumn + " = :PROD_ID ");
    if (fromStocktake) lines.push_back(std::string(" and ") + s.dateColumn + " > :STOCKTAKE_DATE ");
    lines.push_back(grouping);
  }
  lines.push_back(" order by 2,3,1");
  return lines;
}

void LoadLedger(Connection& connection, ResultSet& ledger, const std::string& productId,
                const std::string& stocktakeDate, int costTax, ResetMode mode) {
  const bool fromStocktake = !Trim(stocktakeDate).empty();
  Params params{{"PROD_ID", productId}};
  if (fromStocktake) params.push_back({"STOCKTAKE_DATE", stocktakeDate});
  // The text is the same for every product of a run: the connection
  // prepares it once.
  ledger.Load(connection, JoinLines(BuildLedgerStatement(costTax, mode, fromStocktake)), params);
}

}  // namespace avgcost
