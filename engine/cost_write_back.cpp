/*
 * Queues the rounded running average for ledger rows with a stored kind and, at the end, for the
 * product master.
 */
#include "engine/cost_write_back.h"

#include "db/number_text.h"
#include "engine/flags.h"
#include "engine/round_cost.h"
#include "settings/big5.h"

namespace avgcost {

void WriteBackRow(ProductWrites& writes, const LedgerRow& row, std::size_t rowNumber, double runningAvg,
                  bool historyOn) {
  if (!historyOn || row.flag.IsNull()) return;
  for (const StoredKind& k : StoredKinds()) {
    // Kinds that match in another way are passed over, and the first equal flag ends the search.
    if (k.kind.match != MovementKind::Match::Whole || row.flag.text != k.flag) continue;  // byte for byte
    writes.Set(k.kind.target, row.billDate.AsText(), RoundCost3(runningAvg), rowNumber);
    return;
  }
}

double SetFinalAverage(ProductWrites& writes, double runningAvg) {
  const double rounded = RoundCost3(runningAvg);
  // The master has neither a key nor a deciding ledger row.
  writes.Set(WriteTarget::ProductMaster, Big5Text(), rounded, kNoRow);
  return rounded;
}

void FinishProduct(RunObserver& observer, const Big5Text& productId, double finalAvg) {
  observer.InfoLine(FromBig5(productId) + "重置OK.." + GeneralNumberText(finalAvg));
}

}  // namespace avgcost
