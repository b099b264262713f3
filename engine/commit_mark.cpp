#include "engine/commit_mark.h"

#include <random>
#include <string>

#include "db/db_error.h"
#include "db/schema_contract.h"

namespace avgcost {
namespace {

// Marks are the guard table's rows below zero; its lock row is ID 1.
const std::string kTable = contract::kRunLockTable;

}  // namespace

CommitMark::CommitMark(Connection& connection) : connection_(connection) {
  // A run's marks start at a random place, so a mark a killed run left
  // behind is never taken for this run's.
  std::random_device random;
  next_ = -static_cast<std::int32_t>(random() % 1'000'000'000u) - 1;
}

void CommitMark::Clear() { connection_.Execute("DELETE FROM " + kTable + " WHERE ID < 0", {}); }

void CommitMark::Write() {
  last_ = next_ == INT32_MIN ? -1 : next_;
  next_ = last_ - 1;
  connection_.Execute("INSERT INTO " + kTable + " (ID, HOLDER) VALUES (:ID, 'commit mark')",
                      {{"ID", static_cast<double>(last_)}});
}

CommitMark::Found CommitMark::FindOut() {
  if (last_ == 0) return Found::Undone;
  try {
    connection_.Reconnect();
    // The same key again: the insert waits while the old unit of work
    // still holds its mark, fails once it is committed, passes once it is
    // undone. Nothing of this stays.
    connection_.BeginWork(kWaitSeconds);
    try {
      connection_.Execute("INSERT INTO " + kTable + " (ID, HOLDER) VALUES (:ID, 'commit check')",
                          {{"ID", static_cast<double>(last_)}});
    } catch (const DbError& e) {
      connection_.RollbackWork();
      if (e.Category() == ErrorCategory::Constraint) return Found::Kept;
      if (auto* conflict = dynamic_cast<const LockConflictError*>(&e); conflict && !conflict->TimedOut())
        return Found::Kept;  // committed after this unit of work began
      return Found::Unknown;
    }
    connection_.RollbackWork();
    return Found::Undone;
  } catch (const std::exception&) {
    return Found::Unknown;
  }
}

}  // namespace avgcost
