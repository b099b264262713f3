#include "engine/standard_cost_pass.h"

#include <chrono>

#include "db/db_error.h"
#include "db/maintenance.h"
#include "db/schema_contract.h"
#include "engine/purchase_line_costs.h"

namespace avgcost {
namespace {

constexpr std::size_t kChunkRows = 5000;
constexpr std::chrono::milliseconds kChunkTime{1000};
constexpr int kConflictAttempts = 5;

}  // namespace

void FillStandardCosts(StatementRunner& runner, ResultSet& scratch, const ResetOptions& options,
                       const Big5Text& productId, bool commitInChunks, const std::atomic<bool>* stop) {
  StandardCostFills fills;
  fills.Load(runner.GetConnection(), scratch, options, productId);
  std::size_t at = 0;
  auto update = [&] {
    const StandardCostFills::Fill& fill = fills.Fills()[at];
    // A line that already holds the cost (a zero price stays a candidate
    // for ever) is not written again.
    runner.Execute({"UPDATE INSTORAGE_SUB SET STD_COST = :STD_COST ", " WHERE PROD_ID = :PROD_ID ",
                    " AND MASTERBILLID = :MASTERBILLID ", " AND KEYINTIME = :KEYINTIME ",
                    " AND STD_COST IS DISTINCT FROM :STD_COST "},
                   {{"STD_COST", fill.cost},
                    {"PROD_ID", fill.productId},
                    {"MASTERBILLID", fill.billId},
                    {"KEYINTIME", fill.keyInTime}});
  };
  const std::size_t count = fills.Fills().size();
  if (!commitInChunks) {
    for (; at < count; ++at) update();
    return;
  }

  // The updates are committed in chunks: one commit per row would cost far
  // more than the row. What a failure leaves committed stays (it only
  // fills in missing values).
  Connection& connection = runner.GetConnection();
  connection.BeginWork();
  auto chunkStart = std::chrono::steady_clock::now();
  std::size_t chunkRows = 0;
  auto nextChunk = [&] {
    connection.CommitWork();
    connection.BeginWork();
    chunkStart = std::chrono::steady_clock::now();
    chunkRows = 0;
  };
  try {
    for (; at < count; ++at) {
      // A line another program changed and committed meanwhile conflicts:
      // what the chunk holds is kept, and the line is tried again.
      for (int attempt = 1;; ++attempt) {
        try {
          update();
          break;
        } catch (const LockConflictError&) {
          if (attempt >= kConflictAttempts) throw;
          nextChunk();
        }
      }
      if (++chunkRows >= kChunkRows || std::chrono::steady_clock::now() - chunkStart >= kChunkTime) {
        nextChunk();
        if (stop && stop->load()) break;  // the caller ends the run before its first product
      }
    }
  } catch (const ConnectionLostError&) {
    throw;
  } catch (...) {
    try {
      connection.CommitWork();
    } catch (...) {
    }
    throw;
  }
  connection.CommitWork();
}

void RunStandardCostPass(StatementRunner& runner, ResultSet& scratch, const ResetOptions& options,
                         const Big5Text& productId, const std::atomic<bool>& stop) {
  if (IndexMissing(runner, contract::kPurchaseBillIndex))
    runner.Execute({std::string("CREATE INDEX ") + contract::kPurchaseBillIndex +
                    " ON INSTORAGE_SUB(MASTERBILLID, KEYINTIME, PROD_ID)"});
  FillStandardCosts(runner, scratch, options, productId, true, &stop);
  if (stop.load()) return;

  if (IndexMissing(runner, contract::kPurchaseProductIndex))
    runner.Execute(
        {std::string("CREATE INDEX ") + contract::kPurchaseProductIndex + " ON INSTORAGE_SUB (PROD_ID,KEYINTIME) "});
  EnsureTempDayAvg(runner);
}

}  // namespace avgcost
