#pragma once
// One reset run, from its options to its last statement: the additional-cost
// clean-up, the stocktake date, the suspended triggers, the standard cost
// pre-pass, the product loop and the closing block.
#include <atomic>
#include <stdexcept>
#include <string>

#include "db/connection.h"
#include "db/result_set.h"
#include "db/statement_runner.h"
#include "engine/calendar.h"
#include "engine/reset_options.h"
#include "engine/run_observer.h"

namespace avgcost {

// A run that cannot start or cannot go on; what() is for the operator.
class RunError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

struct RunSummary {
  std::size_t products = 0;        // in the product list
  std::size_t productsDone = 0;    // walked, with or without a ledger
  std::size_t productsFailed = 0;  // an error line each
  std::size_t ledgerRows = 0;
  bool stopped = false;  // a stop request ended the loop early
};

class ResetRun {
 public:
  // `costTax` is the suite's purchase cost basis (0 net, 1 standard).
  ResetRun(Connection& connection, RunObserver& observer, int costTax, Clock clock = Today);

  // Errors before the product loop and in the closing block are raised;
  // a product's error is logged and the loop goes on.
  RunSummary Run(const ResetOptions& options);

  // Asks a running loop to end after the current product; the closing
  // block still runs. Safe from another thread or a signal handler.
  void RequestStop() { stopRequested_.store(true); }

  // The stocktake date the last run settled: empty or "yyyy/mm/dd".
  const std::string& StocktakeDate() const { return stocktakeDate_; }

 private:
  void CleanUpAddCost();
  void SettleStocktakeDate(const ResetOptions& options);
  void ProductLoop(const ResetOptions& options, RunSummary& summary);
  void WalkProduct(const ResetOptions& options, bool trace, RunSummary& summary);
  std::string ErrorLine(const std::string& productId) const;
  void ClosingBlock(const ResetOptions& options);
  void ResumeTriggers();

  Connection& connection_;
  RunObserver& observer_;
  int costTax_;
  Clock clock_;
  StatementRunner runner_;
  ResultSet products_;
  ResultSet ledger_;
  std::string stocktakeDate_;
  std::atomic<bool> stopRequested_{false};
};

}  // namespace avgcost
