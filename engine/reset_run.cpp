#include "engine/reset_run.h"

#include <algorithm>
#include <exception>

#include "db/db_error.h"
#include "db/maintenance.h"
#include "engine/cost_steps.h"
#include "engine/cost_write_back.h"
#include "engine/kept_group_sweep.h"
#include "engine/movement_ledger.h"
#include "engine/open_group.h"
#include "engine/other_programs.h"
#include "engine/product_group.h"
#include "engine/product_selection.h"
#include "engine/product_writes.h"
#include "engine/run_guard.h"
#include "engine/server_cache_note.h"
#include "engine/standard_cost_pass.h"
#include "engine/stop_watch.h"
#include "engine/suite_schema.h"
#include "process/opening_stop.h"
#include "settings/big5.h"
#include "settings/text.h"

namespace avgcost {
namespace {

// A stop between the steps before the loop.
struct StoppedInPreparation {};

// A clean-up (the triggers switched on again, or checked): a stop cancels
// none of its statements.
class Uncancellable {
 public:
  explicit Uncancellable(std::atomic<bool>& flag) : flag_(flag), was_(flag.exchange(true)) {}
  ~Uncancellable() { flag_.store(was_); }
  Uncancellable(const Uncancellable&) = delete;
  Uncancellable& operator=(const Uncancellable&) = delete;

 private:
  std::atomic<bool>& flag_;
  bool was_;
};

// How a loop that ended early ended, for the information log.
std::string EarlyEndLine(const RunSummary& summary) {
  return (summary.end == RunEnd::Stopped ? "stopped after " : "connection lost after ") +
         std::to_string(summary.productsDone) + " of " + std::to_string(summary.products) + " products";
}

}  // namespace

ResetRun::ResetRun(Connection& connection, RunObserver& observer, int costTax, Clock clock)
    : connection_(connection),
      observer_(observer),
      costTax_(costTax),
      clock_(std::move(clock)),
      runner_(connection),
      commitMark_(connection) {}

ResetRun::~ResetRun() = default;

RunSummary ResetRun::Run(const ResetOptions& options) {
  // Without a known cost basis no ledger can be built: refuse before
  // anything is written.
  if (costTax_ != 0 && costTax_ != 1)
    throw RunError("The suite setting Cost_Tax holds " + std::to_string(costTax_) +
                   "; allowed values are 0 (net cost) and 1 (standard cost). Nothing was changed.");
  // A stop asked for before or during this run applies to it only.
  struct ClearStop {
    std::atomic<bool>& flag;
    std::atomic<bool>& closing;
    ~ClearStop() {
      flag.store(false);
      closing.store(false);
    }
  } clearStop{stopRequested_, uncancellable_};
  const Big5Text productId = ToBig5(options.productId);
  RunSummary summary;
  triggersLeftOff_.clear();
  keptDays_.clear();
  if (!options.preview) WrittenByTheRun().Clear();
  auto stoppedBeforeTheLoop = [&] {
    summary.end = RunEnd::Stopped;
    observer_.InfoLine("stopped before the first product");
    observer_.RunEnded(summary);
    return summary;
  };
  if (stopRequested_.load()) return stoppedBeforeTheLoop();
  // Held until the run has ended, closing block included.
  RunGuard guard(connection_.Settings());
  StopWatch watch(connection_, stopRequested_, uncancellable_);
  {
    std::lock_guard lock(watchMutex_);
    watch_ = &watch;
  }
  // A stop asked for while the watch was being set up found no watch to
  // wake: it is looked at again now that there is one.
  if (stopRequested_.load()) watch.Wake();
  // A long read ends at its next rows once a stop is asked for; a clean-up
  // reads to its end.
  connection_.SetFetchStop([this] { return stopRequested_.load() && !uncancellable_.load(); });
  struct Unwatch {
    ResetRun& run;
    ~Unwatch() {
      run.connection_.SetFetchStop({});
      std::lock_guard lock(run.watchMutex_);
      run.watch_ = nullptr;
    }
  } unwatch{*this};
  struct Unmeet {
    std::unique_ptr<OtherPrograms>& others;
    ~Unmeet() { others.reset(); }
  } unmeet{others_};
  preview_ = options.preview;
  purchaseBlocks_ = false;
  if (preview_) observer_.InfoLine("預覽：只計算，不寫入任何資料 (preview: nothing will be written)");
  if (!Prepare(options, productId, guard)) return stoppedBeforeTheLoop();

  std::exception_ptr loopFailure;
  try {
    ProductLoop(options, summary);
  } catch (const ConnectionLostError&) {
    // A stop that was not answered drops the connection: still a stop.
    summary.end = stopRequested_.load() ? RunEnd::Stopped : RunEnd::ConnectionLost;
    if (!stopRequested_.load()) loopFailure = std::current_exception();
  } catch (...) {
    loopFailure = std::current_exception();
  }
  uncancellable_.store(true);  // the closing block is never cut short
  EndRun(options, summary, loopFailure);
  return summary;
}

bool ResetRun::Prepare(const ResetOptions& options, const Big5Text& productId, RunGuard& guard) {
  try {
    RequireSuiteSchema(runner_);  // before anything is made, changed or read
    // A preview takes the guard too, but never makes its table: a
    // database where no reset ran yet stays as it is.
    const bool guardTable = !preview_ || TableExists(runner_, RunGuard::kTable);
    if (guardTable) guard.Claim();
    guard_ = &guard;
    previewUnguarded_ = !guardTable;
    MeetOtherPrograms();
    // A preview changes nothing, not even triggers left off by another run.
    if (!preview_) {
      RestoreAbandonedTriggers(runner_, observer_, guard);
      commitMark_.Clear();
    }
    if (!IsEmbeddedDatabase(connection_.Settings().database)) SayWhenTheServersCacheIsSmall();
    if (connection_.PageCacheAsked().pages != 0) {
      runner_.Query({"SELECT MON$PAGE_BUFFERS, MON$PAGE_SIZE FROM MON$DATABASE"});
      observer_.PageCacheUsed(static_cast<std::uint32_t>(runner_.FieldValue("MON$PAGE_BUFFERS")),
                              static_cast<std::uint32_t>(runner_.FieldValue("MON$PAGE_SIZE")));
    }

    if (options.mode == ResetMode::AddCost && !preview_) CleanUpAddCost();
    SettleStocktakeDate(options);
    if (stopRequested_.load()) return false;

    fit_.Reset();
    if (preview_) {
      // On the standard cost basis the pre-pass's candidates, read as the
      // run reads them before it writes: the purchase lines are read
      // through the costs they would leave. The net basis reads no
      // standard cost.
      fills_.Clear();
      if (costTax_ == 1) fills_.Load(connection_, ledger_, options, productId);
      observer_.PreparationStarted(PreparationStep::SelectProducts);
      SelectProducts(connection_, products_, options, productId);
      purchaseBlocks_ = costTax_ == 1 || PurchaseLinesNeedBlocks(connection_);
      blockEnd_ = 0;
    } else {
      SuspendTriggersAndSelect(options, productId);
    }
  } catch (const StoppedInPreparation&) {
    return false;
  } catch (const DbError&) {
    // A stop cancelled a statement before the loop (one waiting for a
    // lock, say), or dropped a connection that did not answer it: the run
    // ends as stopped.
    if (!stopRequested_.load()) throw;
    return false;
  }
  return true;
}

void ResetRun::SuspendTriggersAndSelect(const ResetOptions& options, const Big5Text& productId) {
  try {
    // A stop between the steps ends the run before its first product.
    auto step = [&](PreparationStep started) {
      if (stopRequested_.load()) throw StoppedInPreparation{};
      observer_.PreparationStarted(started);
    };
    triggersOff_ = true;
    WrittenByTheRun().triggersOff.store(true);
    WrittenByTheRun().wrote.store(true);
    step(PreparationStep::SwitchTriggersOff);
    others_->TriggersOff();
    TriggerSuspension::Suspend(runner_);
    step(PreparationStep::StandardCostPass);
    RunStandardCostPass(runner_, ledger_, options, productId, stopRequested_);
    step(PreparationStep::SelectProducts);
    SelectProducts(connection_, products_, options, productId);
    if (stopRequested_.load()) throw StoppedInPreparation{};
  } catch (...) {
    // Never leave the stock triggers off: switch them on, then report.
    try {
      ResumeTriggers();
    } catch (...) {
      SayTriggersLeftOff();
    }
    throw;
  }
}

void ResetRun::EndRun(const ResetOptions& options, const RunSummary& summary, const std::exception_ptr& loopFailure) {
  try {
    observer_.ClosingStarted();
    ClosingBlock(options, summary);
  } catch (...) {
    // The closing block could not finish (the server went away, say): how
    // the loop ended is still told, and which triggers stay off. The
    // loop's own failure, when there was one, is the cause to raise.
    if (triggersOff_) SayTriggersLeftOff();
    if (summary.end != RunEnd::Complete) {
      observer_.InfoLine(EarlyEndLine(summary));
      observer_.RunEnded(summary);
    }
    if (!loopFailure) throw;
    std::rethrow_exception(loopFailure);
  }
  observer_.RunEnded(summary);
  if (loopFailure) std::rethrow_exception(loopFailure);
}

void ResetRun::RequestStop() {
  stopRequested_.store(true);
  // A statement waiting for a lock or walking a long table ends soon; the
  // product it belongs to is undone. The closing block is never cut short.
  std::lock_guard lock(watchMutex_);
  if (watch_) watch_->Wake();
}

void ResetRun::CleanUpAddCost() { avgcost::CleanUpAddCost(runner_); }

void ResetRun::SayWhenTheServersCacheIsSmall() {
  runner_.Query({"SELECT MON$PAGE_BUFFERS, MON$PAGES, MON$PAGE_SIZE FROM MON$DATABASE"});
  const std::string note = ServerCacheNote({static_cast<std::uint64_t>(runner_.FieldValue("MON$PAGE_BUFFERS")),
                                            static_cast<std::uint64_t>(runner_.FieldValue("MON$PAGES")),
                                            static_cast<std::uint32_t>(runner_.FieldValue("MON$PAGE_SIZE"))});
  if (!note.empty()) observer_.InfoLine(note);
}

void ResetRun::SettleStocktakeDate(const ResetOptions& options) {
  stocktakeDate_ = {};
  if (!options.stocktakeOn) return;
  runner_.Query({"SELECT BILL_DATE FROM CHGQTY_MASTER WHERE BILL_DATE = :BILL_DATE "},
                {{"BILL_DATE", ToBig5(options.stocktakeText)}});
  if (runner_.FieldText(0).empty()) {
    observer_.StocktakeCleared();
    return;
  }
  auto date = ParseYmd(options.stocktakeText);
  if (!date) throw RunError("'" + options.stocktakeText + "' is not a valid date");
  stocktakeDate_ = ToBig5(FormatYmd(*date));
}

namespace {

// The loop ends at a stop between products or inside one.
struct StopInsideProduct {};

}  // namespace

void ResetRun::ProductLoop(const ResetOptions& options, RunSummary& summary) {
  summary.products = products_.RowCount();
  observer_.ProgressMax(summary.products);
  const bool trace = options.mode == ResetMode::General && !Trim(options.productId).empty();
  const std::size_t idColumn = products_.Eof() ? 0 : products_.ColumnIndex("PROD_ID");

  // Whole products are committed together (NextGroupLength).
  std::chrono::milliseconds alone = aloneGroup_.value_or(kShortestGroup);
  auto interval = [&] {
    return commitInterval_.value_or(CommitGroupLength(!ignoreOthers_ && others_ && others_->Shared(), alone));
  };
  OpenGroup group(connection_, observer_, summary, keptDays_, preview_ ? nullptr : &commitMark_, preview_,
                  kLockWaitSeconds);
  KeptGroupSweep sweep(connection_, guard_, options.historyOn);
  if (!preview_) group.OnKept(std::ref(sweep));
  auto groupStart = std::chrono::steady_clock::now();
  try {
    for (; !products_.Eof(); products_.Next()) {
      if (stopRequested_.load()) {
        summary.end = RunEnd::Stopped;
        break;
      }
      observer_.ProgressStep();
      if (TryProduct(options, trace, products_.Field(idColumn).AsText(), group) == WalkResult::Stopped) {
        summary.end = RunEnd::Stopped;
        break;
      }
      // (compared in milliseconds: a "never" of milliseconds::max must not
      // overflow a finer clock)
      const auto now = std::chrono::steady_clock::now();
      if (std::chrono::duration_cast<std::chrono::milliseconds>(now - groupStart) >= interval()) {
        group.Commit();
        groupStart = std::chrono::steady_clock::now();
        if (!aloneGroup_)
          alone = NextGroupLength(std::chrono::duration_cast<std::chrono::milliseconds>(groupStart - now));
      } else {
        group.ShowDone();
      }
    }
  } catch (const ConnectionLostError& e) {
    // The server undid what the group wrote: its products fail, and count
    // no longer among those done.
    group.Lost(LostConnectionCause(e), true);
    throw;
  } catch (const std::exception& e) {
    // Whatever else ends the loop, the group is undone and says so: the
    // closing block's trigger switch (a definition, which commits) must
    // find no unit of work open.
    group.Lost(std::string("The run ended before these products were kept: ") + e.what(), false);
    throw;
  }
  group.Commit(true);
}

std::chrono::milliseconds ResetRun::NextGroupLength(std::chrono::milliseconds commit) {
  // A commit writes every page its group changed, and a group's products
  // are spread over the file, so a commit costs more as the file grows: a
  // group lasts ten times as long as the last commit took, which keeps the
  // commits under a tenth of the run. The same through a server: its
  // groups of at most 5 s wrote 16 times the file's pages at 16,000
  // products and made the run 5.5 times as long as embedded. The lines of
  // a group's products are shown as waiting meanwhile, so the length of a
  // group no longer holds the operator's log back.
  return std::clamp(commit * 10, kShortestGroup, kLongestGroup);
}

std::string ResetRun::LostConnectionCause(const std::exception& e) const {
  // The watch of a stop that went unanswered dropped the connection itself.
  if (connection_.AbortedByUs())
    return "The run was stopped, and its connection dropped, before these products were committed: they keep "
           "their old costs.";
  return std::string("The connection to the database was lost: ") + e.what();
}

ResetRun::WalkResult ResetRun::TryProduct(const ResetOptions& options, bool trace, const Big5Text& id,
                                          OpenGroup& group) {
  const std::string idText = FromBig5(id);
  int conflicts = 0, waits = 0;
  for (;;) {
    ProductResult result;
    result.productId = idText;
    std::string failure;
    try {
      group.Begin(id, idText + "重置中..");
      ProductGroup& lines = group.Lines();
      // A large product's writes go into a group of their own: the products
      // before it are committed first, so it risks only itself and does not
      // hold them back. Its first line shows at once: it takes a while.
      auto beforeWrites = [&](std::size_t ledgerRows) {
        if (ledgerRows < kLargeProductRows) return;
        group.CommitBefore();
        lines.ShowBegun();
      };
      WalkProduct(options, trace, id, lines, result, beforeWrites);
      group.Done(std::move(result), ErrorLine(id));
      return WalkResult::Done;
    } catch (const StopInsideProduct&) {
    } catch (const WritesStopped&) {
    } catch (const CancelledError& e) {
      if (!stopRequested_.load()) failure = e.what();
    } catch (const LockConflictError& e) {
      const bool retry = e.TimedOut() ? ++waits < kLockWaits : ++conflicts < kConflictAttempts;
      if (stopRequested_.load()) {
        // Stopped while waiting: the product is undone, not failed.
      } else if (!retry) {
        failure = e.what();
      } else {
        group.Undo();
        if (e.TimedOut()) {
          // Nothing waits behind a lock uncommitted: the products before
          // this one are committed first, then the operator hears why the
          // run does not move.
          group.Commit();
          observer_.InfoLine(idText + " 等待其他交易鎖定的資料 (waiting for a row another transaction holds): " +
                             std::string(e.what()));
        }
        continue;
      }
    } catch (const ConnectionLostError& e) {
      // A connection the stop dropped took the product's writes with it:
      // the product is undone, as for any stop. Otherwise it failed.
      if (connection_.AbortedByUs())
        group.Drop();
      else
        group.Lost(LostConnectionCause(e), true, std::move(result), ErrorLine(id));
      throw;
    } catch (const std::exception& e) {
      failure = e.what();
    }
    // The product's writes are undone whatever stopped it.
    if (failure.empty()) {
      group.Undo();
      return WalkResult::Stopped;
    }
    KnowMasterAverage(id, result);
    group.Fail(std::move(result), ErrorLine(id), failure);
    return WalkResult::Failed;
  }
}

void ResetRun::WalkProduct(const ResetOptions& options, bool trace, const Big5Text& id, ProductGroup& lines,
                           ProductResult& result, const std::function<void(std::size_t)>& beforeWrites) {
  ledger_.Close();  // an error line before the ledger loads quotes no other product's row
  // A run reads the master's average with what the product's records hold,
  // just before it writes; a preview, which writes nothing, on its own.
  heldMaster_ = {};
  if (preview_) ReadMasterAverage(id, result);

  // A preview writes nothing, so it reads the purchase lines as the run's
  // clean-up and pre-pass would have left them.
  const LedgerView view{preview_, preview_ ? &fills_ : nullptr};
  InContext("loading the ledger of product " + FromBig5(id), [&] {
    LoadLedger(connection_, ledger_, id, stocktakeDate_, costTax_, options.mode, view,
               PurchasesFor(id, options.mode, view));
  });
  if (ledger_.RowCount() == 0) {
    result.outcome = ProductOutcome::EmptyLedger;
    ApplyWrites(id, {}, result);  // no days of its own
    return;
  }
  result.ledgerRows = ledger_.RowCount();

  const std::size_t flag = ledger_.ColumnIndex("FLAG"), billDate = ledger_.ColumnIndex("BILL_DATE"),
                    key = ledger_.ColumnIndex("KEYINTIME"), qty = ledger_.ColumnIndex("qty"),
                    amt = ledger_.ColumnIndex("AMT");
  writes_.Clear();
  ProductCostWalk walk(runner_, lines, id, writes_);
  walk.StartProduct(products_.Field("FIRST_cost"), stocktakeDate_);
  // A single product's walk is kept for drawing.
  const bool keepTrace = !Trim(options.productId).empty();
  for (std::size_t rowNumber = 0; !ledger_.Eof(); ledger_.Next(), ++rowNumber) {
    if (stopRequested_.load()) throw StopInsideProduct{};
    LedgerRow row{ledger_.Field(flag), ledger_.Field(billDate), ledger_.Field(key), ledger_.Field(qty),
                  ledger_.Field(amt)};
    const double avgBefore = walk.State().Avg();
    walk.ApplyRow(row, rowNumber, trace);
    WriteBackRow(writes_, row, rowNumber, walk.State().Avg(), options.historyOn);
    walk.CloseRow(row);
    if (keepTrace)
      lines.Trace({FromBig5(row.billDate.AsText()), FromBig5(row.keyInTime.AsText()), FromBig5(row.flag.AsText()),
                   row.qty.AsNumber("QTY"), row.amt.IsNull() ? 0 : row.amt.AsNumber("AMT"), walk.State().Qty(),
                   avgBefore, walk.State().Avg(), ChangesAverage(ClassifyFlag(row.flag.text, row.flag.IsNull()))});
  }
  beforeWrites(ledger_.RowCount());
  const double finalAvg = SetFinalAverage(writes_, walk.State().Avg());
  ApplyWrites(id, writes_, result);
  // A large product's commit takes a while and cannot be cut short: one
  // that a stop met during its writes is undone instead.
  if (ledger_.RowCount() >= kLargeProductRows && stopRequested_.load()) throw StopInsideProduct{};
  lines.MarkFinishing();
  FinishProduct(lines, id, finalAvg);
  result.newAvg = finalAvg;
  result.onHandQty = walk.State().Qty();
}

PurchaseBlock* ResetRun::PurchasesFor(const Big5Text& id, ResetMode mode, const LedgerView& view) {
  if (!purchaseBlocks_) return nullptr;
  // The block holds the purchase lines of the next products of the list.
  const std::size_t at = products_.Position();
  if (at >= blockEnd_) {
    blockEnd_ = std::min(at + kBlockProducts, products_.RowCount());
    products_.Seek(blockEnd_ - 1);
    const Big5Text last = products_.Field("PROD_ID").AsText();
    products_.Seek(at);
    purchaseBlock_.Load(connection_, id, last, stocktakeDate_, costTax_, mode, view);
  }
  return &purchaseBlock_;
}

void ResetRun::KnowMasterAverage(const Big5Text& id, ProductResult& result) {
  if (heldMaster_.read) {
    result.oldAvg = heldMaster_.avg;
    result.newAvg = result.oldAvg.value_or(0);
    return;
  }
  try {
    ReadMasterAverage(id, result);
  } catch (const std::exception&) {
    // The product failed already; its old average stays unknown.
  }
}

void ResetRun::ReadMasterAverage(const Big5Text& id, ProductResult& result) {
  runner_.Query({"SELECT AVG_COST FROM PRODUCT WHERE PROD_ID = :PROD_ID "}, {{"PROD_ID", id}});
  heldMaster_.read = true;
  if (!runner_.FieldIsNull(0)) heldMaster_.avg = runner_.FieldValue("AVG_COST");
  result.oldAvg = heldMaster_.avg;
  result.newAvg = result.oldAvg.value_or(0);
}

void ResetRun::ApplyWrites(const Big5Text& id, const ProductWrites& writes, ProductResult& result) {
  std::size_t failedRow = kNoRow;
  try {
    // A value its column would refuse fails the product alike in a preview.
    if (!fit_.Loaded()) fit_.Load(runner_);
    fit_.Check(id, writes, failedRow);
    if (preview_) return;
    ApplyProductWrites(
        runner_, id, writes, failedRow, [this] { return stopRequested_.load(); }, heldMaster_);
    result.oldAvg = heldMaster_.avg;
    result.newAvg = result.oldAvg.value_or(0);
  } catch (...) {
    if (failedRow != kNoRow) ledger_.Seek(failedRow);  // the error line quotes the row whose write failed
    throw;
  }
}

std::string ResetRun::ErrorLine(const Big5Text& productId) const {
  // A product whose ledger never loaded has no row to quote: its fields
  // stay empty rather than ending the run.
  auto field = [&](const char* name) {
    return ledger_.IsOpen() ? FromBig5(ledger_.Field(name).AsText()) : std::string();
  };
  return FromBig5(productId) + "............." + field("FLAG") + "," + field("BILL_DATE") + ",數量:" + field("QTY") +
         ",金額:" + field("AMT");
}

void ResetRun::ResumeTriggers() {
  const Uncancellable cleanUp(uncancellable_);
  try {
    TriggerSuspension::Resume(runner_);
  } catch (const ConnectionLostError&) {
    // One more try on a new connection. Should that fail too, the next
    // start finds them off and switches them on.
    std::exception_ptr first = std::current_exception();
    try {
      connection_.Reconnect();
      TriggerSuspension::Resume(runner_);
    } catch (...) {
      std::rethrow_exception(first);
    }
  }
  triggersOff_ = false;
  WrittenByTheRun().triggersOff.store(false);
  SayWhatOthersWrote();
}

void ResetRun::MeetOtherPrograms() {
  others_ = std::make_unique<OtherPrograms>(connection_);
  observer_.OthersAttached(others_->Look());
}

void ResetRun::SayWhatOthersWrote() {
  if (!others_ || !others_->FollowingWrites()) return;
  std::int64_t runAttachment = 0;
  try {
    runAttachment = AttachmentId(connection_);
  } catch (const std::exception&) {
    // The triggers are on: what others wrote is said as far as it is known.
  }
  const WritesWhileTriggersOff writes = others_->TriggersOn(runAttachment);
  if (writes.Worth()) observer_.OthersWrote(writes);
}

void ResetRun::SayTriggersLeftOff() {
  const Uncancellable cleanUp(uncancellable_);
  std::string phrase;
  try {
    const std::vector<std::string> off = InactiveStockTriggers(connection_);
    if (off.empty()) {
      triggersOff_ = false;
      WrittenByTheRun().triggersOff.store(false);
      return;
    }
    std::string names;
    for (const std::string& name : off) names += (names.empty() ? "" : ", ") + name;
    phrase = off.size() == 1 ? "the stock trigger " + names + " is still switched off"
                             : "the stock triggers " + names + " are still switched off";
  } catch (const std::exception&) {
    phrase = "the stock triggers could not be checked and may still be switched off";
  }
  triggersLeftOff_ = phrase;
  observer_.InfoLine("庫存觸發程序未能重新啟用 (" + phrase +
                     "; the next start of either program, or the next run, switches them on again)");
}

void ResetRun::RemoveDaysNotKept() {
  // The work table holds the days of the products this run kept, and no
  // others: a product not walked, failed or undone leaves none behind.
  std::vector<Big5Text> stale;
  connection_.Query(
      std::string("SELECT DISTINCT PROD_ID FROM ") + contract::kDayAvgTable, {}, [](const std::vector<std::string>&) {},
      [&](std::vector<Value>&& row) {
        if (!keptDays_.contains(row[0].AsText().Bytes())) stale.push_back(row[0].AsText());
      });
  if (stale.empty()) return;
  connection_.BeginWork();
  for (const Big5Text& id : stale)
    runner_.Execute({std::string("DELETE FROM ") + contract::kDayAvgTable + " WHERE PROD_ID = :PROD_ID "},
                    {{"PROD_ID", id}});
  connection_.CommitWork();
}

void ResetRun::ClosingBlock(const ResetOptions& options, const RunSummary& summary) {
  if (preview_) {
    if (summary.end != RunEnd::Complete) observer_.InfoLine(EarlyEndLine(summary));
    fills_.Clear();
    observer_.InfoLine("預覽不執行寫入：資料庫自己的限制或觸發程序只在實際重置時檢查");
    // Without the guard's table nothing kept a real run out: one that began
    // meanwhile made the table.
    if (previewUnguarded_ && TableExists(runner_, RunGuard::kTable))
      observer_.InfoLine(
          "注意：預覽期間有成本重置開始執行，預覽數字可能混合前後資料 (a real reset began during this preview: its "
          "figures may mix costs from before and after it)");
    observer_.InfoLine("預覽結束：未寫入任何資料 (preview ended: nothing was written)");
    return;
  }
  ResumeTriggers();
  RemoveDaysNotKept();
  commitMark_.Clear();
  runner_.Execute({std::string("DELETE FROM ") + contract::kDayAvgTable +
                   " WHERE PROD_ID IN (SELECT PROD_ID FROM PRODUCT WHERE STOCK_QTY = 'N')"});
  observer_.InfoLine("STEP6..ok");
  // A loop that ended early is no completed run: it is not recorded as one.
  if (summary.end != RunEnd::Complete) {
    observer_.InfoLine(EarlyEndLine(summary));
    return;
  }
  observer_.InfoLine("成本重置完成...!");
  if (options.specifiedDateOn) return;

  const CalendarDate today = clock_();
  const std::string ymId = FormatYymmdd(today);
  const std::string todayText = FormatYmd(today);
  const std::string nextDate = FormatYmd(AddDays(today, -5));
  observer_.InfoLine("STEP7..ok");
  // Both values come from the clock, never from input. The old record
  // goes only with the new one in place.
  connection_.BeginWork();
  runner_.Execute(
      {"DELETE FROM CARRY_LIST", "WHERE  YM_ID     ='" + ymId + "'", "  AND  NEXT_DATE ='" + nextDate + "'"});
  observer_.InfoLine("STEP8..ok");
  runner_.Execute({"INSERT INTO CARRY_LIST(YM_ID,TABLE_NAME,INI_DATE,END_DATE,NEXT_DATE,CHG_DATE)",
                   " VALUES (:YM_ID,:TABLE_NAME,:INI_DATE,:END_DATE,:NEXT_DATE,:CHG_DATE)"},
                  {{"YM_ID", ToBig5(ymId)},
                   {"TABLE_NAME", ToBig5("平均成本重置")},
                   {"INI_DATE", ToBig5(todayText)},
                   {"END_DATE", ToBig5(todayText)},
                   {"NEXT_DATE", ToBig5(nextDate)},
                   {"CHG_DATE", ToBig5(todayText)}});
  connection_.CommitWork();
}

}  // namespace avgcost
