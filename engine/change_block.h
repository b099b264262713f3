#pragma once
// A product's changes sent to the database together: one EXECUTE BLOCK
// carries up to kBlockChanges of them, each a cell of the records a run
// writes. Through a server that is one round trip for what took a
// statement per table, per bundle of days and for the master. A block is
// atomic: when it fails it leaves nothing, and its changes are sent again
// one by one, each by the suite's own statement, to find the change that
// fails and raise that change's own error (not after a cancel, a lost
// connection or a row lock waited out: those are raised as they come).
#include <cstddef>
#include <functional>
#include <vector>

#include "db/statement_runner.h"
#include "engine/flags.h"
#include "engine/product_writes.h"

namespace avgcost {

struct Change {
  enum class What { RemoveDay, UpdateDay, InsertDay, Master, Cell };
  What what = What::Cell;
  const WriteStatement* statement = nullptr;  // What::Cell: the table's
  Big5Text key;                               // a date or a document key; none for the master
  double avg = 0;
  double oldAvg = 0;         // the lines' O_AVG, where the statement has one
  std::size_t row = kNoRow;  // the ledger row that decided it
};

inline constexpr std::size_t kBlockChanges = 128;

// Sends `changes` in order, the product's last writes: when they fit one
// block, no savepoint is taken for it (Connection::ExecuteLastOfUnit).
// `failedRow` names the row of the change being sent (of the block's first
// change while a block is on its way); `stopRequested` is asked before
// each statement and raises WritesStopped.
void SendChanges(StatementRunner& runner, const Big5Text& productId, const std::vector<Change>& changes,
                 std::size_t& failedRow, const std::function<bool()>& stopRequested);

}  // namespace avgcost
