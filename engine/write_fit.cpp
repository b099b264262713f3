#include "engine/write_fit.h"

#include <cfloat>
#include <cmath>
#include <limits>

#include "db/number_text.h"
#include "db/schema_contract.h"
#include "engine/flags.h"

namespace avgcost {
namespace {

// The columns each kind of write fills besides its key: the new average
// and, on lines that keep both, the one before.
struct TargetColumns {
  WriteTarget target;
  const char* context;
  const char* table;
  const char* avgColumn;
  const char* oldAvgColumn;  // nullptr: none
};

constexpr TargetColumns kTargets[] = {
    {WriteTarget::PurchaseLine, movement_kinds::kLine, "INSTORAGE_SUB", "N_AVG", "O_AVG"},
    {WriteTarget::PurchaseReturnLine, movement_kinds::kLine, "INSTORAGEBK_SUB", "N_AVG", nullptr},
    {WriteTarget::AssemblyLine, movement_kinds::kAssembly, "ASMPROD_TARSUB", "N_AVG", "O_AVG"},
    {WriteTarget::SalesDetailHistory, movement_kinds::kHistory, "SAL_SUB_DET", "D_COST", nullptr},
    {WriteTarget::SalesReturnDetailHistory, movement_kinds::kHistory, "SALBK_SUB_DET", "D_COST", nullptr},
    {WriteTarget::SaleHistory, movement_kinds::kHistory, "SAL_SUB", "AVG_COST", nullptr},
    {WriteTarget::SaleReturnHistory, movement_kinds::kHistory, "SALBK_SUB", "AVG_COST", nullptr},
    {WriteTarget::StoreSaleHistory, movement_kinds::kHistory, "POS_SUB", "AVG_COST", nullptr},
    {WriteTarget::StoreSaleDetailHistory, movement_kinds::kHistory, "POS_SUB_DET", "D_COST", nullptr},
};

// A text's length in the column's characters: a Big5 character is two
// bytes in a set of more than one byte a character. Trailing blanks do not
// count: the database drops them rather than refuse the value.
std::size_t TextLength(const std::string& bytes, unsigned bytesPerChar) {
  const std::size_t end = bytes.find_last_not_of(' ') + 1;  // npos + 1 is 0
  if (bytesPerChar <= 1) return end;
  std::size_t chars = 0;
  for (std::size_t i = 0; i < end; ++chars) i += static_cast<unsigned char>(bytes[i]) >= 0x81 && i + 1 < end ? 2 : 1;
  return chars;
}

// Whether `number` fits an exact number stored as an integer of that range.
bool FitsScaled(double number, int scale, double lowest, double highest) {
  const double stored = std::round(number * std::pow(10.0, -scale));
  return std::isfinite(stored) && stored >= lowest && stored <= highest;
}

}  // namespace

void WriteFit::Load(StatementRunner& runner) {
  std::vector<std::string> tables{contract::kDayAvgTable};
  for (const TargetColumns& t : kTargets) tables.push_back(t.table);
  shapes_ = ReadColumnShapes(runner, tables);
  const std::string day = contract::kDayAvgTable;
  if (!shapes_.contains(day + ".PROD_ID")) shapes_.merge(TempDayAvgShapes());
  dayProduct_ = Find(day + ".PROD_ID");
  dayDate_ = Find(day + ".CHG_DATE");
  dayAvg_ = Find(day + ".AVG_COST");
  for (const TargetColumns& t : kTargets)
    targets_[t.target] = {Find(std::string(t.table) + "." + t.avgColumn),
                          t.oldAvgColumn ? Find(std::string(t.table) + "." + t.oldAvgColumn) : Column{}};
  loaded_ = true;
}

WriteFit::Column WriteFit::Find(const std::string& name) const {
  const auto it = shapes_.find(name);
  return {name, it == shapes_.end() ? nullptr : &it->second};
}

void WriteFit::Reset() {
  loaded_ = false;
  targets_.clear();
  dayProduct_ = dayDate_ = dayAvg_ = {};
  shapes_.clear();
}

void WriteFit::Fits(const char* context, const Column& column, const Big5Text& text, const char* what) {
  if (!column.shape || !column.shape->Text()) return;
  const ColumnShape& shape = *column.shape;
  const std::size_t length = TextLength(text.Bytes(), shape.bytesPerChar);
  if (length <= shape.length) return;
  throw WriteRefused(std::string(context) + " was refused: " + what + " is " + std::to_string(length) +
                     (shape.bytesPerChar <= 1 ? " bytes" : " characters") + " long; " + column.name + " holds " +
                     std::to_string(shape.length));
}

void WriteFit::Fits(const char* context, const Column& column, double number) {
  if (!column.shape) return;
  const ColumnShape& shape = *column.shape;
  bool fits = true;
  switch (shape.type) {
    case 7:
      fits = FitsScaled(number, shape.scale, std::numeric_limits<std::int16_t>::min(),
                        std::numeric_limits<std::int16_t>::max());
      break;
    case 8:
      fits = FitsScaled(number, shape.scale, std::numeric_limits<std::int32_t>::min(),
                        std::numeric_limits<std::int32_t>::max());
      break;
    case 16:
      // (a double cannot hold the top of the range exactly: the bounds are
      // rounded inwards)
      fits = FitsScaled(number, shape.scale, -9223372036854774784.0, 9223372036854774784.0);
      break;
    case 10:
      fits = std::fabs(number) <= FLT_MAX;
      break;
    default:
      return;
  }
  if (!fits)
    throw WriteRefused(std::string(context) + " was refused: the cost " + GeneralNumberText(number) +
                       " is beyond the range of " + column.name);
}

void WriteFit::Check(const Big5Text& productId, const ProductWrites& writes, std::size_t& failedRow) const {
  // The daily averages are written first, then the rest in their order.
  for (const ProductWrites::Write& w : writes.Writes()) {
    if (w.target != WriteTarget::DayAverage) continue;
    failedRow = w.row;
    Fits(movement_kinds::kDayStep, dayProduct_, productId, "the product id");
    Fits(movement_kinds::kDayStep, dayDate_, w.key, "the date");
    Fits(movement_kinds::kDayStep, dayAvg_, w.avg);
  }
  for (const ProductWrites::Write& w : writes.Writes()) {
    const auto it = targets_.find(w.target);
    if (it == targets_.end()) continue;
    failedRow = w.row;
    const char* context = "";
    for (const TargetColumns& t : kTargets)
      if (t.target == w.target) context = t.context;
    Fits(context, it->second.second, w.oldAvg);
    Fits(context, it->second.first, w.avg);
  }
  failedRow = kNoRow;
}

}  // namespace avgcost
