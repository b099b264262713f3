#pragma once
// What a run tells the front end (window or terminal) while it works: what
// happened, never what the front end should do about it.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "engine/other_attachments.h"

namespace avgcost {

enum class ProductOutcome { Reset, Failed, EmptyLedger };

// One product of the run, as committed: the figures are the values written,
// rounded as written.
struct ProductResult {
  std::string productId;         // UTF-8
  std::optional<double> oldAvg;  // PRODUCT.AVG_COST before the run (null: none)
  double newAvg = 0;             // written to PRODUCT.AVG_COST
  double onHandQty = 0;          // at the end of the ledger
  std::size_t ledgerRows = 0;
  ProductOutcome outcome = ProductOutcome::Reset;
  std::string message;  // the cause of a failure
};

// One ledger row of a single-product run, as the running average met it.
struct TracePoint {
  std::string billDate, keyInTime, flag;  // UTF-8
  double qty = 0, amt = 0;
  double onHandAfter = 0;
  double avgBefore = 0, avgAfter = 0;  // unrounded
  bool movesAverage = false;           // a purchase or an assembly output
};

// The steps before the product loop that may take a while on a large
// database.
enum class PreparationStep {
  SwitchTriggersOff,  // the stock triggers are switched off
  StandardCostPass,   // the standard cost pre-pass
  SelectProducts,     // the product list is selected
};

// The information line of a preparation step, as both front ends write it.
inline std::string PreparationLine(PreparationStep step) {
  switch (step) {
    case PreparationStep::SwitchTriggersOff:
      return "停用庫存觸發程序... (switching the stock triggers off)";
    case PreparationStep::StandardCostPass:
      return "標準成本預先計算... (standard cost pre-pass)";
    case PreparationStep::SelectProducts:
      return "選取商品... (selecting the products)";
  }
  return {};
}

// The line that says which page cache a run got, for the day's log file
// and standard error.
inline std::string PageCacheLine(std::uint32_t pages, std::uint32_t pageSize) {
  return "資料庫頁面快取 (database page cache): " + std::to_string(pages) + " pages of " +
         std::to_string(pageSize / 1024) + " KiB, " + std::to_string((std::uint64_t{pages} * pageSize) >> 20) + " MiB";
}

// How a run's product loop ended.
enum class RunEnd {
  Complete,        // every product walked (some may have failed)
  Stopped,         // a stop request ended it early
  ConnectionLost,  // the database went away
};

struct RunSummary {
  std::size_t products = 0;        // in the product list
  std::size_t productsDone = 0;    // walked, with or without a ledger
  std::size_t productsFailed = 0;  // an error line each
  std::size_t ledgerRows = 0;
  RunEnd end = RunEnd::Complete;
  bool stopped() const { return end == RunEnd::Stopped; }
};

class RunObserver {
 public:
  virtual ~RunObserver() = default;
  // A line of the information log (UTF-8).
  virtual void InfoLine(const std::string& line) = 0;
  // A line of the error log, with the database's message as its cause.
  virtual void ErrorLine(const std::string& line, const std::string& cause) = 0;
  // A preparation step begins; nothing is said for it otherwise.
  virtual void PreparationStarted(PreparationStep /*step*/) {}
  // The page cache the engine uses for the database (see PageCacheLine).
  virtual void PageCacheUsed(std::uint32_t /*pages*/, std::uint32_t /*pageSize*/) {}
  // Who else is attached to the database as the run begins, after the
  // run has taken its guard (see OthersAttachedLine).
  virtual void OthersAttached(const AttachmentsSeen& /*seen*/) {}
  // Other programs wrote rows while the stock triggers were off, or their
  // writes could not be counted: said once the triggers are on again (see
  // OthersWroteLine).
  virtual void OthersWrote(const WritesWhileTriggersOff& /*writes*/) {}
  // The product list is selected: `count` products follow.
  virtual void ProgressMax(std::size_t /*count*/) {}
  // The run begins work on the next product of the list.
  virtual void ProgressStep() {}
  // The run found no stocktake document for the remembered date.
  virtual void StocktakeCleared() {}
  // The ledger walk of the product of a single-product run, before its
  // ProductFinished.
  virtual void ProductTrace(const std::vector<TracePoint>& /*points*/) {}
  // A product's walk is over and what it wrote waits for the next commit
  // (nothing, when it failed): `result` as the commit would keep it. Its
  // lines and ProductFinished follow once the commit has succeeded or
  // failed; a front end may show it as waiting meanwhile, never as reset.
  virtual void ProductPending(const ProductResult& /*result*/) {}
  // A product's writes are committed (or it failed); after its lines.
  virtual void ProductFinished(const ProductResult& /*result*/) {}
  // The products walked since the last commit are being committed: `count`
  // of them. Their lines follow once the commit has succeeded.
  virtual void Committing(std::size_t /*count*/) {}
  // The product loop is over and the closing block begins (the stock
  // triggers on again, the work table tidied, the run recorded).
  virtual void ClosingStarted() {}
  // The product loop is over and the closing block has run.
  virtual void RunEnded(const RunSummary& /*summary*/) {}
};

}  // namespace avgcost
