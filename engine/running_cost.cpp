#include "engine/running_cost.h"

#include "engine/flags.h"

namespace avgcost {

RowClass ClassifyFlag(const Big5Text& text, bool isNull) {
  if (isNull) return RowClass::Other;
  const std::string_view flag = text.Bytes();
  for (const StoredKind& k : StoredKinds())
    if (k.kind.match == MovementKind::Match::Leading && flag.starts_with(k.flag.Bytes())) return k.kind.rowClass;
  return RowClass::Other;
}

AverageStep RunningCost::Apply(double rowQty, double rowAmt) {
  AverageStep step;
  step.previousAvg = avg_;
  step.newAmount = qty_ * avg_ + rowAmt;
  step.newQty = qty_ + rowQty;
  if (qty_ >= 0) {
    // Stock on hand: blend, unless the result has no positive quantity or
    // a negative value.
    if (step.newAmount >= 0 && step.newQty > 0) avg_ = step.newAmount / step.newQty;
  } else if (step.newQty >= 0) {
    // Stock was negative: the row's own unit cost becomes the average.
    avg_ = rowAmt / rowQty;
  }
  return step;
}

}  // namespace avgcost
