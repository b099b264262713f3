#pragma once
// The kinds of movement the engine acts on, one row each: the flag a ledger
// row carries, how such a row moves the average, and where its cost is
// written and by which statement. A kind added here is recognised, costed
// and written everywhere; the texts are in db/schema_contract.h.
#include <span>

#include "db/schema_contract.h"
#include "engine/product_writes.h"
#include "engine/running_cost.h"
#include "settings/big5.h"

namespace avgcost {

// How a row's cost reaches its records: the product's rows of `table`
// whose `keyColumn` equals the row's key take `costColumn` (and, on
// purchase and assembly lines, the average before the row in
// `oldCostColumn`). A history statement matches the row's date; a line
// statement its document key.
struct WriteStatement {
  enum class Shape { Line, History };
  Shape shape = Shape::Line;
  const char* table = nullptr;
  const char* keyColumn = nullptr;
  const char* costColumn = nullptr;
  const char* oldCostColumn = nullptr;  // none when null
  const char* context = nullptr;        // what a failed write says it was doing
};

struct MovementKind {
  // A purchase, a return or an assembly output is known by the leading
  // bytes of its flag; a record that takes a history cost by the whole flag.
  enum class Match { Leading, Whole };
  const char* flag = nullptr;  // UTF-8; the database stores it as Big5
  Match match = Match::Whole;
  RowClass rowClass = RowClass::Other;
  WriteTarget target = WriteTarget::DayAverage;
  WriteStatement statement;
};

namespace movement_kinds {
using Shape = WriteStatement::Shape;
using Match = MovementKind::Match;
inline constexpr const char* kLine = "updating the purchase line";
inline constexpr const char* kAssembly = "updating the assembly line";
inline constexpr const char* kHistory = "writing the history cost";
// The steps of the writes no kind owns.
inline constexpr const char* kDayStep = "writing the daily average";
inline constexpr const char* kMasterStep = "updating the product master";

// A return's flag begins with the purchase's, so the return comes first.
inline constexpr MovementKind kAll[] = {
    {.flag = contract::kFlagPurchaseReturn,
     .match = Match::Leading,
     .rowClass = RowClass::PurchaseReturn,
     .target = WriteTarget::PurchaseReturnLine,
     .statement = {Shape::Line, "INSTORAGEBK_SUB", "KEYINTIME", "N_AVG", nullptr, kLine}},
    {.flag = contract::kFlagPurchase,
     .match = Match::Leading,
     .rowClass = RowClass::Purchase,
     .target = WriteTarget::PurchaseLine,
     .statement = {Shape::Line, "INSTORAGE_SUB", "KEYINTIME", "N_AVG", "O_AVG", kLine}},
    {.flag = contract::kFlagAssemblyOutput,
     .match = Match::Leading,
     .rowClass = RowClass::AssemblyOutput,
     .target = WriteTarget::AssemblyLine,
     .statement = {Shape::Line, "ASMPROD_TARSUB", "KEYINTIME", "N_AVG", "O_AVG", kAssembly}},
    {.flag = contract::kFlagSalesDetail,
     .target = WriteTarget::SalesDetailHistory,
     .statement = {Shape::History, "SAL_SUB_DET", "bill_date", "d_cost", nullptr, kHistory}},
    {.flag = contract::kFlagSalesReturnDetail,
     .target = WriteTarget::SalesReturnDetailHistory,
     .statement = {Shape::History, "SALBK_SUB_DET", "bill_date", "d_cost", nullptr, kHistory}},
    {.flag = contract::kFlagSale,
     .target = WriteTarget::SaleHistory,
     .statement = {Shape::History, "sal_sub", "bill_date", "avg_cost", nullptr, kHistory}},
    {.flag = contract::kFlagSaleReturn,
     .target = WriteTarget::SaleReturnHistory,
     .statement = {Shape::History, "salbk_sub", "bill_date", "avg_cost", nullptr, kHistory}},
    {.flag = contract::kFlagStoreSale,
     .target = WriteTarget::StoreSaleHistory,
     .statement = {Shape::History, "pos_sub", "sal_date", "avg_cost", nullptr, kHistory}},
    {.flag = contract::kFlagStoreSaleDetail,
     .target = WriteTarget::StoreSaleDetailHistory,
     .statement = {Shape::History, "pos_sub_det", "sal_date", "d_cost", nullptr, kHistory}},
};
}  // namespace movement_kinds

// A kind with its flag as the database stores it.
struct StoredKind {
  const MovementKind& kind;
  Big5Text flag;
};
// Every kind of movement_kinds::kAll, in its order.
std::span<const StoredKind> StoredKinds();

// The kind whose records `target` names. Raises std::logic_error for a
// target no kind writes (the daily averages have a writer of their own).
const MovementKind& KindWriting(WriteTarget target);

}  // namespace avgcost
