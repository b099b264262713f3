#include "engine/standard_cost_pass.h"

#include <chrono>

#include "db/db_error.h"
#include "db/maintenance.h"
#include "db/schema_contract.h"
#include "engine/product_selection.h"
#include "settings/big5.h"
#include "settings/text.h"

namespace avgcost {
namespace {

constexpr std::size_t kChunkRows = 5000;
constexpr std::chrono::milliseconds kChunkTime{1000};
constexpr int kConflictAttempts = 5;

// A null or unreadable value reads as the fallback.
double NumberOr(const Value& v, double fallback) {
  if (v.IsNull()) return fallback;
  try {
    return v.AsNumber("");
  } catch (const std::exception&) {
    return fallback;
  }
}

}  // namespace

void FillStandardCosts(StatementRunner& runner, ResultSet& scratch, const ResetOptions& options,
                       const Big5Text& productId, bool commitInChunks, const std::atomic<bool>* stop) {
  Lines selection{
      "SELECT PROD_ID,MASTERBILLID,KEYINTIME,V_PRICE,PACK_QTY  FROM INSTORAGE_SUB WHERE STD_COST   = 0 AND AMT <> 0 AND BILL_KIND='一般'"};
  Params params;
  if (options.specifiedDateOn) {
    selection.push_back(" AND BILL_DATE >= :SPECIFIED_DATE ");
    params.push_back({"SPECIFIED_DATE", ToBig5(options.specifiedDate)});
  }
  if (!Trim(options.productId).empty() && !ProductIdCanMatch(productId)) {
    selection.push_back(" AND 1 = 0 ");  // no stored id is that long
  } else if (!Trim(options.productId).empty()) {
    selection.push_back(" AND PROD_ID = :PROD_ID ");
    params.push_back({"PROD_ID", productId});
  }
  scratch.Load(runner.GetConnection(), JoinLines(selection), params);

  const std::size_t prodCol = scratch.ColumnIndex("PROD_ID"), billCol = scratch.ColumnIndex("MASTERBILLID"),
                    keyCol = scratch.ColumnIndex("KEYINTIME"), priceCol = scratch.ColumnIndex("V_PRICE"),
                    packCol = scratch.ColumnIndex("PACK_QTY");
  auto update = [&] {
    double price = NumberOr(scratch.Field(priceCol), 0);
    double pack = NumberOr(scratch.Field(packCol), 1);
    if (pack == 0) pack = 1;  // no standard cost per zero units: read it as a single unit
    // A line that already holds the cost (a zero price stays a candidate
    // for ever) is not written again.
    runner.Execute({"UPDATE INSTORAGE_SUB SET STD_COST = :STD_COST ", " WHERE PROD_ID = :PROD_ID ",
                    " AND MASTERBILLID = :MASTERBILLID ", " AND KEYINTIME = :KEYINTIME ",
                    " AND STD_COST IS DISTINCT FROM :STD_COST "},
                   {{"STD_COST", price / pack},
                    {"PROD_ID", scratch.Field(prodCol).AsText()},
                    {"MASTERBILLID", scratch.Field(billCol).AsText()},
                    {"KEYINTIME", scratch.Field(keyCol).AsText()}});
  };
  if (!commitInChunks) {
    for (; !scratch.Eof(); scratch.Next()) update();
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
    for (; !scratch.Eof(); scratch.Next()) {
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
