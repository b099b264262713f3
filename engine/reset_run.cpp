#include "engine/reset_run.h"

#include <exception>

#include "db/db_error.h"
#include "db/maintenance.h"
#include "engine/cost_steps.h"
#include "engine/cost_write_back.h"
#include "engine/movement_ledger.h"
#include "engine/product_selection.h"
#include "engine/run_guard.h"
#include "engine/standard_cost_pass.h"
#include "engine/text_util.h"
#include "settings/big5.h"

namespace avgcost {

ResetRun::ResetRun(Connection& connection, RunObserver& observer, int costTax, Clock clock)
    : connection_(connection), observer_(observer), costTax_(costTax), clock_(std::move(clock)), runner_(connection) {}

RunSummary ResetRun::Run(const ResetOptions& options) {
  // Without a known cost basis no ledger can be built: refuse before
  // anything is written.
  if (costTax_ != 0 && costTax_ != 1)
    throw RunError("The suite setting Cost_Tax holds " + std::to_string(costTax_) +
                   "; allowed values are 0 (net cost) and 1 (standard cost). Nothing was changed.");
  // A stop asked for before or during this run applies to it only.
  struct ClearStop {
    std::atomic<bool>& flag;
    ~ClearStop() { flag.store(false); }
  } clearStop{stopRequested_};
  const std::string productId = ToBig5(options.productId);
  RunSummary summary;

  RunGuard guard(runner_);
  guard.Claim();
  RestoreAbandonedTriggers(runner_, observer_);

  if (options.mode == ResetMode::AddCost) CleanUpAddCost();
  SettleStocktakeDate(options);

  try {
    TriggerSuspension::Suspend(runner_);
    RunStandardCostPass(runner_, ledger_, options, productId);
    SelectProducts(connection_, products_, options, productId);
  } catch (...) {
    // Never leave the stock triggers off: switch them on, then report.
    try {
      ResumeTriggers();
    } catch (...) {
    }
    throw;
  }

  std::exception_ptr loopFailure;
  try {
    ProductLoop(options, summary);
  } catch (...) {
    loopFailure = std::current_exception();
  }
  ClosingBlock(options);
  if (loopFailure) std::rethrow_exception(loopFailure);
  return summary;
}

void ResetRun::CleanUpAddCost() {
  runner_.Execute({"UPDATE INSTORAGE_SUB SET  ADD_COST = '0'  WHERE ADD_COST IS NULL "});
  runner_.Execute({"UPDATE INSTORAGE_SUB SET  ADD_AMT = '0'  WHERE ADD_AMT IS NULL "});
  runner_.Execute({"UPDATE INSTORAGEBK_SUB SET  ADD_COST = '0'  WHERE ADD_COST IS NULL "});
  runner_.Execute({"UPDATE INSTORAGEBK_SUB SET  ADD_AMT = '0'  WHERE ADD_AMT IS NULL "});
}

void ResetRun::SettleStocktakeDate(const ResetOptions& options) {
  stocktakeDate_.clear();
  if (!options.stocktakeOn) return;
  runner_.Query({"SELECT BILL_DATE FROM CHGQTY_MASTER WHERE BILL_DATE = :BILL_DATE "},
                {{"BILL_DATE", options.stocktakeText}});
  if (runner_.FieldText(0).empty()) {
    observer_.StocktakeCleared();
    return;
  }
  auto date = ParseYmd(options.stocktakeText);
  if (!date) throw RunError("'" + options.stocktakeText + "' is not a valid date");
  stocktakeDate_ = FormatYmd(*date);
}

void ResetRun::ProductLoop(const ResetOptions& options, RunSummary& summary) {
  summary.products = products_.RowCount();
  observer_.ProgressMax(summary.products);
  const bool trace = options.mode == ResetMode::General && !Trim(options.productId).empty();
  const std::size_t idColumn = products_.Eof() ? 0 : products_.ColumnIndex("PROD_ID");
  for (; !products_.Eof(); products_.Next()) {
    if (stopRequested_.load()) {
      summary.stopped = true;
      break;
    }
    const std::string id = products_.Field(idColumn).AsText();
    try {
      observer_.InfoLine(FromBig5(id) + "重置中..");
      observer_.ProductStarted();
      observer_.ProgressStep();
      observer_.BusyCursor(true);
      WalkProduct(options, trace, summary);
      observer_.BusyCursor(false);
    } catch (const ConnectionLostError& e) {
      // Without its connection the run cannot go on: the product is
      // logged, then the closing block runs on a new connection.
      observer_.BusyCursor(false);
      observer_.ErrorLine(ErrorLine(id), e.what());
      ++summary.productsFailed;
      throw;
    } catch (const std::exception& e) {
      observer_.BusyCursor(false);
      observer_.ErrorLine(ErrorLine(id), e.what());
      ++summary.productsFailed;
    }
    ++summary.productsDone;
    // Let the oldest snapshot move on between products.
    connection_.Checkpoint();
    observer_.ProductEnded();
  }
}

void ResetRun::WalkProduct(const ResetOptions& options, bool trace, RunSummary& summary) {
  const std::string id = products_.Field(products_.ColumnIndex("PROD_ID")).AsText();
  ledger_.Close();
  LoadLedger(connection_, ledger_, id, stocktakeDate_, costTax_, options.mode);
  if (ledger_.RowCount() == 0) return;
  summary.ledgerRows += ledger_.RowCount();

  const std::size_t flag = ledger_.ColumnIndex("FLAG"), billDate = ledger_.ColumnIndex("BILL_DATE"),
                    key = ledger_.ColumnIndex("KEYINTIME"), qty = ledger_.ColumnIndex("qty"),
                    amt = ledger_.ColumnIndex("AMT");
  ProductCostWalk walk(runner_, observer_, id);
  walk.StartProduct(products_.Field("FIRST_cost"), stocktakeDate_);
  for (; !ledger_.Eof(); ledger_.Next()) {
    LedgerRow row{ledger_.Field(flag), ledger_.Field(billDate), ledger_.Field(key), ledger_.Field(qty),
                  ledger_.Field(amt)};
    walk.ApplyRow(row, trace);
    WriteBackRow(runner_, id, row, walk.State().Avg(), options.historyOn);
    walk.CloseRow(row);
  }
  FinishProduct(runner_, observer_, id, walk.State().Avg());
}

std::string ResetRun::ErrorLine(const std::string& productId) const {
  // A product whose ledger never loaded has no row to quote: its fields
  // stay empty rather than ending the run.
  auto field = [&](const char* name) {
    return ledger_.IsOpen() ? FromBig5(ledger_.Field(name).AsText()) : std::string();
  };
  return FromBig5(productId) + "............." + field("FLAG") + "," + field("BILL_DATE") + ",數量:" + field("QTY") +
         ",金額:" + field("AMT");
}

void ResetRun::ResumeTriggers() {
  try {
    TriggerSuspension::Resume(runner_);
  } catch (const std::exception&) {
    // The connection may be gone: one more try on a new one. Should that
    // fail too, the next start finds them off and switches them on.
    std::exception_ptr first = std::current_exception();
    try {
      connection_.Reconnect();
      TriggerSuspension::Resume(runner_);
    } catch (...) {
      std::rethrow_exception(first);
    }
  }
}

void ResetRun::ClosingBlock(const ResetOptions& options) {
  ResumeTriggers();
  runner_.Execute({"DELETE FROM TEMP_DAYAVG WHERE PROD_ID IN (SELECT PROD_ID FROM PRODUCT WHERE STOCK_QTY = 'N')"});
  observer_.InfoLine("STEP6..ok");
  observer_.InfoLine("成本重置完成...!");
  if (options.specifiedDateOn) return;

  const CalendarDate today = clock_();
  const std::string ymId = FormatYymmdd(today);
  const std::string todayText = FormatYmd(today);
  const std::string nextDate = FormatYmd(AddDays(today, -5));
  observer_.InfoLine("STEP7..ok");
  // Both values come from the clock, never from input.
  runner_.Execute({"DELETE FROM CARRY_LIST", "WHERE  YM_ID     ='" + ymId + "'", "  AND  NEXT_DATE ='" + nextDate + "'"});
  observer_.InfoLine("STEP8..ok");
  runner_.Execute({"INSERT INTO CARRY_LIST(YM_ID,TABLE_NAME,INI_DATE,END_DATE,NEXT_DATE,CHG_DATE)",
                   " VALUES (:YM_ID,:TABLE_NAME,:INI_DATE,:END_DATE,:NEXT_DATE,:CHG_DATE)"},
                  {{"YM_ID", ymId},
                   {"TABLE_NAME", ToBig5("平均成本重置")},
                   {"INI_DATE", todayText},
                   {"END_DATE", todayText},
                   {"NEXT_DATE", nextDate},
                   {"CHG_DATE", todayText}});
}

}  // namespace avgcost
