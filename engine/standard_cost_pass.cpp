#include "engine/standard_cost_pass.h"

#include <array>
#include <bit>
#include <chrono>
#include <string>

#include "db/db_error.h"
#include "db/maintenance.h"
#include "db/schema_contract.h"
#include "engine/purchase_line_costs.h"

namespace avgcost {
namespace {

constexpr std::size_t kChunkRows = 5000;
constexpr std::chrono::milliseconds kChunkTime{1000};
constexpr int kConflictAttempts = 5;
// Lines filled by one statement: through a server, a round trip for many.
constexpr std::size_t kFillsPerBlock = 64;

// The fill of the block's line `n`.
std::string FillUpdate(const std::string& n) {
  return "UPDATE INSTORAGE_SUB SET STD_COST = :S" + n + " WHERE PROD_ID = :P" + n + " AND MASTERBILLID = :B" + n +
         " AND KEYINTIME = :K" + n + " AND STD_COST IS DISTINCT FROM :S" + n;
}

// The fills of a block of `size` lines, each by the line's update.
std::string FillBlockText(std::size_t size) {
  std::string head = "EXECUTE BLOCK (", body;
  for (std::size_t i = 0; i < size; ++i) {
    const std::string n = std::to_string(i);
    head += (i ? ",\n  S" : "S") + n + " DOUBLE PRECISION = :S" + n;
    for (const char* name : {"P", "B", "K"})
      head += std::string(", ") + name + n + " VARCHAR(255) CHARACTER SET NONE = :" + name + n;
    body += "  " + FillUpdate(n) + ";\n";
  }
  return head + ")\nAS\nBEGIN\n" + body + "END";
}

// The block for `size` lines, a power of two up to kFillsPerBlock.
const std::string& FillBlock(std::size_t size) {
  static const auto texts = [] {
    std::array<std::string, std::bit_width(kFillsPerBlock)> t;
    for (std::size_t i = 0; i < t.size(); ++i) t[i] = FillBlockText(std::size_t{1} << i);
    return t;
  }();
  return texts[std::bit_width(size) - 1];
}

}  // namespace

void FillStandardCosts(StatementRunner& runner, ResultSet& scratch, const ResetOptions& options,
                       const Big5Text& productId, bool commitInChunks, const std::atomic<bool>* stop) {
  StandardCostFills fills;
  fills.Load(runner.GetConnection(), scratch, options, productId);
  const auto& all = fills.Fills();
  auto update = [&](std::size_t at) {
    const StandardCostFills::Fill& fill = all[at];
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
  const std::size_t count = all.size();
  if (!commitInChunks) {
    for (std::size_t at = 0; at < count; ++at) update(at);
    return;
  }
  // A block of `n` lines from `at`, sent at the power of two above, the
  // last line repeated (the second time it changes nothing). When it
  // fails it leaves nothing: the lines one by one raise the failing one's
  // own error.
  auto updateBlock = [&](std::size_t at, std::size_t n) {
    if (n == 1) return update(at);
    const std::size_t size = std::bit_ceil(n);
    Params params;
    for (std::size_t i = 0; i < size; ++i) {
      const StandardCostFills::Fill& fill = all[at + std::min(i, n - 1)];
      const std::string slot = std::to_string(i);
      params.insert(params.end(), {{"S" + slot, fill.cost},
                                   {"P" + slot, fill.productId},
                                   {"B" + slot, fill.billId},
                                   {"K" + slot, fill.keyInTime}});
    }
    try {
      runner.GetConnection().Execute(FillBlock(size), params);
    } catch (const DbError& e) {
      if (!WorthResendingInParts(e)) throw;
      for (std::size_t i = at; i < at + n; ++i) update(i);
    }
  };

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
    for (std::size_t at = 0; at < count;) {
      const std::size_t n = std::min(kFillsPerBlock, count - at);
      // A line another program changed and committed meanwhile conflicts:
      // what the chunk holds is kept, and the lines are tried again.
      for (int attempt = 1;; ++attempt) {
        try {
          updateBlock(at, n);
          break;
        } catch (const LockConflictError&) {
          if (attempt >= kConflictAttempts) throw;
          nextChunk();
        }
      }
      at += n;
      chunkRows += n;
      if (chunkRows >= kChunkRows || std::chrono::steady_clock::now() - chunkStart >= kChunkTime) {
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
