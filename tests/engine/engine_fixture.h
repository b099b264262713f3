#pragma once
// A fresh database, a store history to fill it and a run to drive over it.
#include <gtest/gtest.h>

#include "engine/reset_run.h"
#include "support/recording_observer.h"
#include "support/store_history.h"

namespace avgcost::test {

class EngineTest : public ::testing::Test {
 protected:
  // A full run: every stocked product, no specified date.
  static ResetOptions Full(ResetMode mode = ResetMode::General) {
    ResetOptions o;
    o.specifiedDateOn = false;
    o.mode = mode;
    return o;
  }
  static ResetOptions Single(const std::string& id, ResetMode mode = ResetMode::General) {
    ResetOptions o = Full(mode);
    o.productId = id;
    return o;
  }

  RunSummary Run(const ResetOptions& options, int costTax = 0) {
    ResetRun run(db.Conn(), observer, costTax, [this] { return today; });
    return run.Run(options);
  }

  // ResetRun::kLargeProductRows sales of `id` on one day, each its own
  // document: a large product.
  void LargeProductSales(const std::string& id) {
    db.Exec(
        "INSERT INTO SAL_SUB (PROD_ID, BILL_DATE, KEYINTIME, FLAG, QTY, GIVE_QTY, AMT) "
        "WITH RECURSIVE N AS (SELECT 0 AS I FROM RDB$DATABASE UNION ALL SELECT I + 1 FROM N WHERE I < 99) "
        "SELECT '" +
        id + "', '2024/01/01', 'K' || (A.I * 100 + B.I), '銷貨', 1, 0, 1 FROM N A CROSS JOIN N B");
  }

  // Two small products, a large one (Z9), a small one; every master
  // average 5 before the run.
  void SmallThenLarge() {
    for (const std::string id : {"A1", "A2"}) store.Product(id, 1, 1);
    store.Product("Z9", 20000, 2);
    store.Product("ZZ", 1, 1);
    LargeProductSales("Z9");
    db.Exec("UPDATE PRODUCT SET AVG_COST = 5");
  }

  double Avg(const std::string& id) { return db.Number("SELECT AVG_COST FROM PRODUCT WHERE PROD_ID = '" + id + "'"); }

  TestDatabase db;
  StoreHistory store{db};
  RecordingObserver observer;
  CalendarDate today{2024, 3, 3};
};

}  // namespace avgcost::test
