#pragma once
// The moving average of one product, walked over its ledger. Pure
// arithmetic: the statements around it live in cost_steps.
#include "settings/big5.h"

namespace avgcost {

// How a ledger row moves the average, by the leading bytes of its flag.
enum class RowClass { Purchase, PurchaseReturn, AssemblyOutput, Other };

// `flag` is the stored Big5 text; `isNull` for a null flag (matches nothing).
RowClass ClassifyFlag(const Big5Text& flag, bool isNull = false);

inline bool ChangesAverage(RowClass c) { return c != RowClass::Other; }

// What one purchase or assembly output row computed.
struct AverageStep {
  double previousAvg = 0;
  double newAmount = 0;
  double newQty = 0;
};

class RunningCost {
 public:
  // Quantity 0 and the product's opening unit cost; in the stocktake
  // variant the average comes from the stocktake line and the quantity from
  // the ledger's count rows.
  void Start(double openingAvg) {
    qty_ = 0;
    avg_ = openingAvg;
  }

  // A purchase or assembly output row: updates the average from the row's
  // quantity and amount. The quantity itself moves in Close().
  AverageStep Apply(double rowQty, double rowAmt);

  // Every row ends by adding its quantity.
  void Close(double rowQty) { qty_ += rowQty; }

  double Qty() const { return qty_; }
  double Avg() const { return avg_; }

 private:
  double qty_ = 0;
  double avg_ = 0;
};

}  // namespace avgcost
