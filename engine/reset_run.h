#pragma once
// One reset run, from its options to its last statement: the additional-cost
// clean-up, the stocktake date, the suspended triggers, the standard cost
// pre-pass, the product loop and the closing block.
#include <atomic>
#include <chrono>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <unordered_set>
#include <vector>

#include "db/connection.h"
#include "db/result_set.h"
#include "db/statement_runner.h"
#include "engine/calendar.h"
#include "engine/commit_mark.h"
#include "engine/movement_ledger.h"
#include "engine/product_writes.h"
#include "engine/purchase_line_costs.h"
#include "engine/reset_options.h"
#include "engine/run_error.h"
#include "engine/run_observer.h"
#include "engine/write_fit.h"

namespace avgcost {

class OpenGroup;
class OtherPrograms;
class ProductGroup;
class RunGuard;
class StopWatch;

class ResetRun {
 public:
  // `costTax` is the suite's purchase cost basis (0 net, 1 standard).
  ResetRun(Connection& connection, RunObserver& observer, int costTax, Clock clock = Today);
  ~ResetRun();

  // Errors before the product loop and in the closing block are raised;
  // a product's error is logged and the loop goes on. A lost connection
  // ends the loop: the closing block runs, then the error is raised.
  RunSummary Run(const ResetOptions& options);

  // Asks a running loop to end: the product in flight is undone, the
  // products before it stay, the closing block runs. Safe from another
  // thread (not from a signal handler: it may cancel a waiting statement).
  void RequestStop();
  bool StopRequested() const { return stopRequested_.load(); }

  // When the last run switched the stock triggers off and could not switch
  // them all on again: which are off, as a phrase for the operator ("the
  // stock trigger X is still switched off"); empty when none is.
  bool TriggersLeftOff() const { return !triggersLeftOff_.empty(); }
  const std::string& TriggersLeftOffText() const { return triggersLeftOff_; }

  // The stocktake date the last run settled: empty or "yyyy/mm/dd".
  std::string StocktakeDate() const { return FromBig5(stocktakeDate_); }

  // Whole products are committed together once this much time has gone
  // into them since the last commit (zero: after every product; max: once
  // at the end of the loop). By default a group lasts ten times as long as
  // the last commit took, within the bounds below: a killed run loses at
  // most its last group.
  // While another program is attached the groups are short instead
  // (CommitGroupLength); a fixed interval holds in every mode, a fixed
  // alone length only while the run is alone.
  void SetCommitInterval(std::chrono::milliseconds interval) { commitInterval_ = interval; }
  void SetAloneGroupLength(std::chrono::milliseconds length) { aloneGroup_ = length; }
  // The benchmark measures what shared mode spares the others: the run
  // then keeps its groups as if it were alone.
  void IgnoreOtherPrograms() { ignoreOthers_ = true; }
  static constexpr std::chrono::milliseconds kShortestGroup{500};
  static constexpr std::chrono::milliseconds kLongestGroup{30000};
  // The group's length after a commit that took `commit`.
  static std::chrono::milliseconds NextGroupLength(std::chrono::milliseconds commit);

  // How long a product waits for a row another transaction holds before
  // the run says so and tries the product again.
  static constexpr int kLockWaitSeconds = 3;
  // A product that meets an update conflict or a deadlock is tried again
  // this many times in all; one waiting for a lock, this many waits.
  static constexpr int kConflictAttempts = 5;
  static constexpr int kLockWaits = 20;
  // A product with this many ledger rows is committed apart from the
  // products before it.
  static constexpr std::size_t kLargeProductRows = 10000;

 private:
  enum class WalkResult { Done, Failed, Stopped };

  // The steps before the loop; false when a stop ended the run there.
  bool Prepare(const ResetOptions& options, const Big5Text& productId, RunGuard& guard);
  void SuspendTriggersAndSelect(const ResetOptions& options, const Big5Text& productId);
  // The closing block, and how the run ends when it cannot finish.
  void EndRun(const ResetOptions& options, const RunSummary& summary, const std::exception_ptr& loopFailure);
  void CleanUpAddCost();
  // Through a server, an information line when its cache is far below the file.
  void SayWhenTheServersCacheIsSmall();
  void SettleStocktakeDate(const ResetOptions& options);
  void ProductLoop(const ResetOptions& options, RunSummary& summary);
  WalkResult TryProduct(const ResetOptions& options, bool trace, const Big5Text& id, OpenGroup& group);
  void WalkProduct(const ResetOptions& options, bool trace, const Big5Text& id, ProductGroup& lines,
                   ProductResult& result, const std::function<void(std::size_t)>& beforeWrites);
  // Why a lost connection undid products: lost, or dropped by a stop.
  std::string LostConnectionCause(const std::exception& e) const;
  std::string ErrorLine(const Big5Text& productId) const;
  void ApplyWrites(const Big5Text& id, const ProductWrites& writes, ProductResult& result);
  // The master's average before the run: read by itself, or as the
  // product's writes read it (a failed product's, read now if they did not).
  void ReadMasterAverage(const Big5Text& id, ProductResult& result);
  void KnowMasterAverage(const Big5Text& id, ProductResult& result);
  PurchaseBlock* PurchasesFor(const Big5Text& id, ResetMode mode, const LedgerView& view);
  void RemoveDaysNotKept();
  void ClosingBlock(const ResetOptions& options, const RunSummary& summary);
  void ResumeTriggers();
  // Who else is attached as the run begins; what they wrote while the
  // triggers were off, once they are on again.
  void MeetOtherPrograms();
  void SayWhatOthersWrote();
  // After a failed ResumeTriggers: finds out which triggers are off and says so.
  void SayTriggersLeftOff();

  Connection& connection_;
  RunObserver& observer_;
  int costTax_;
  Clock clock_;
  StatementRunner runner_;
  ResultSet products_;
  ResultSet ledger_;
  ProductWrites writes_;   // the product in flight
  HeldMaster heldMaster_;  // its master's average, once read
  // A preview on the standard cost basis reads the purchase lines a block
  // of products at a time, through the costs the pre-pass would fill; so
  // does one on a database without an index on the purchase lines' product.
  StandardCostFills fills_;
  // The columns the writes fill, read once a run.
  WriteFit fit_;
  static constexpr std::size_t kBlockProducts = 1000;
  bool purchaseBlocks_ = false;
  PurchaseBlock purchaseBlock_;
  std::size_t blockEnd_ = 0;
  // Products whose daily averages a commit kept.
  std::unordered_set<std::string> keptDays_;
  CommitMark commitMark_;
  Big5Text stocktakeDate_;
  std::atomic<bool> stopRequested_{false};
  // A clean-up runs (the triggers switched on, the closing block): no
  // statement of it is cancelled.
  std::atomic<bool> uncancellable_{false};
  std::mutex watchMutex_;
  StopWatch* watch_ = nullptr;  // while a run lasts
  bool triggersOff_ = false;
  std::string triggersLeftOff_;
  bool preview_ = false;
  RunGuard* guard_ = nullptr;  // the run's, while it lasts (renewed at each commit)
  bool previewUnguarded_ = false;  // a preview on a database without the guard's table
  std::optional<std::chrono::milliseconds> commitInterval_;
  std::optional<std::chrono::milliseconds> aloneGroup_;
  std::unique_ptr<OtherPrograms> others_;  // while a run lasts
  bool ignoreOthers_ = false;
};

}  // namespace avgcost
