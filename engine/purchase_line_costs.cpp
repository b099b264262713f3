#include "engine/purchase_line_costs.h"

#include "engine/product_selection.h"
#include "settings/big5.h"
#include "settings/text.h"

namespace avgcost {
namespace {

// The columns the clean-up fills.
struct AddCostColumn {
  const char* table;
  const char* column;
};
constexpr AddCostColumn kAddCostColumns[] = {
    {"INSTORAGE_SUB", "ADD_COST"},
    {"INSTORAGE_SUB", "ADD_AMT"},
    {"INSTORAGEBK_SUB", "ADD_COST"},
    {"INSTORAGEBK_SUB", "ADD_AMT"},
};

// A null or unreadable value reads as the fallback.
double NumberOr(const Value& v, double fallback) {
  if (v.IsNull()) return fallback;
  try {
    return v.AsNumber("");
  } catch (const std::exception&) {
    return fallback;
  }
}

// The three parts of a key as one map key, each with its length first.
// Texts compare as the database compares them: trailing blanks do not count.
std::string KeyOf(const Big5Text& productId, const Big5Text& billId, const Big5Text& keyInTime) {
  std::string key;
  for (const Big5Text* part : {&productId, &billId, &keyInTime}) {
    const std::string& bytes = part->Bytes();
    const std::size_t end = bytes.find_last_not_of(' ') + 1;  // npos + 1 is 0
    key += std::to_string(end) + ':' + bytes.substr(0, end);
  }
  return key;
}

}  // namespace

void CleanUpAddCost(StatementRunner& runner) {
  for (const AddCostColumn& c : kAddCostColumns)
    runner.Execute(
        {std::string("UPDATE ") + c.table + " SET  " + c.column + " = '0'  WHERE " + c.column + " IS NULL "});
}

std::string AddCostAsCleanedUp(std::string_view column) { return "coalesce(" + std::string(column) + ", 0)"; }

double CandidateCost(const Value& price, const Value& pack) {
  double units = NumberOr(pack, 1);
  if (units == 0) units = 1;  // no standard cost per zero units: read it as a single unit
  return NumberOr(price, 0) / units;
}

void StandardCostFills::Load(Connection& connection, ResultSet& scratch, const ResetOptions& options,
                             const Big5Text& productId) {
  Clear();
  Lines selection{
      "SELECT PROD_ID,MASTERBILLID,KEYINTIME,V_PRICE,PACK_QTY  FROM INSTORAGE_SUB WHERE STD_COST   = 0 AND AMT <> 0 AND BILL_KIND='一般'"};
  Params params;
  if (options.specifiedDateOn) {
    selection.push_back(" AND BILL_DATE >= :SPECIFIED_DATE ");
    params.push_back({"SPECIFIED_DATE", ToBig5(options.specifiedDate)});
  }
  if (!Trim(options.productId).empty() && !ProductIdCanMatch(productId)) {
    selection.push_back(" AND 1 = 0 ");  // no stored id is that long
  } else if (!Trim(options.productId).empty()) {
    selection.push_back(" AND PROD_ID = :PROD_ID ");
    params.push_back({"PROD_ID", productId});
  }
  scratch.Load(connection, JoinLines(selection), params);
  const std::size_t prodCol = scratch.ColumnIndex("PROD_ID"), billCol = scratch.ColumnIndex("MASTERBILLID"),
                    keyCol = scratch.ColumnIndex("KEYINTIME"), priceCol = scratch.ColumnIndex("V_PRICE"),
                    packCol = scratch.ColumnIndex("PACK_QTY");
  for (; !scratch.Eof(); scratch.Next()) {
    Fill fill{scratch.Field(prodCol).AsText(), scratch.Field(billCol).AsText(), scratch.Field(keyCol).AsText(),
              CandidateCost(scratch.Field(priceCol), scratch.Field(packCol))};
    // A later candidate's update covers the same lines again: its cost stays.
    const auto [at, added] = index_.try_emplace(KeyOf(fill.productId, fill.billId, fill.keyInTime), fills_.size());
    if (added)
      fills_.push_back(std::move(fill));
    else
      fills_[at->second].cost = fill.cost;
  }
  scratch.Close();
}

void StandardCostFills::Clear() {
  fills_.clear();
  index_.clear();
}

std::optional<double> StandardCostFills::CostOf(const Big5Text& productId, const Big5Text& billId,
                                                const Big5Text& keyInTime) const {
  const auto it = index_.find(KeyOf(productId, billId, keyInTime));
  if (it == index_.end()) return std::nullopt;
  return fills_[it->second].cost;
}

}  // namespace avgcost
