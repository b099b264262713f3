#pragma once
// One reset at a time per database, and no stock trigger left off by a
// reset that died.
//
// A running reset holds row locks: it updates the rows 1 and 2 of the
// tool's table AVGCOST_RUN_LOCK, each in a transaction of its own on an
// attachment of its own. A claim takes row 1, then row 2, and is refused
// when either is held. An open transaction keeps every old record version
// the run leaves from being cleared away, so the run renews the guard at
// each commit (Renew): one row's transaction ends and begins again while
// the other row is held, and the lock is never free. Row locks
// are seen by every user (the monitoring tables show an ordinary user only
// that user's attachments), and the lock goes with the attachment that took
// it — also when its program was killed or lost the connection — so nobody
// has to clear a stale lock by hand.
#include <functional>
#include <string>
#include <vector>

#include "db/connection.h"
#include "db/schema_contract.h"
#include "db/statement_runner.h"
#include "engine/run_observer.h"

namespace avgcost {

class RunGuard {
 public:
  // The lock is taken through a new attachment to the database `settings`
  // name; it never waits for a lock.
  explicit RunGuard(ConnectionSettings settings);
  ~RunGuard();
  RunGuard(const RunGuard&) = delete;
  RunGuard& operator=(const RunGuard&) = delete;

  // Takes the lock without waiting, creating the lock table on first use.
  // Throws RunError, having written nothing, when another reset holds it
  // or when this user may neither use nor create the table.
  void Claim();
  // As Claim, but returns false when another reset holds the lock.
  bool TryClaim();
  void Release();
  bool Claimed() const { return claimed_; }
  // Ends the guard's transactions and takes the rows again in new ones,
  // one at a time, so that the old record versions of what the run has
  // committed may be cleared. `between` is called at every step (for
  // tests). Never throws: a row it cannot take again is tried at the next
  // renewal, while the other keeps other runs out.
  void Renew(const std::function<void()>& between = {});

  // A description of another live reset, as far as this user may see it in
  // the monitoring tables (an ordinary user sees only their own); may be
  // empty while another reset holds the lock.
  std::string OtherRun();

  static constexpr const char* kTable = contract::kRunLockTable;

 private:
  void MakeLockRows();
  // Takes the lock row `row` + 1 in a new transaction; false when another
  // holds it.
  bool TakeRow(int row);

  Connection rows_[2];
  bool held_[2] = {false, false};
  bool claimed_ = false;
  std::string stamp_;
};

// When any of the seven stock triggers is off while no reset runs, a reset
// died between switching them off and on: switch them on again and say
// which in the information log. Returns true when it did. The first form
// takes the run guard for the repair (and does nothing while another reset
// holds it); the second is for a run that holds `claimed` already.
bool RestoreAbandonedTriggers(StatementRunner& runner, RunObserver& observer);
bool RestoreAbandonedTriggers(StatementRunner& runner, RunObserver& observer, const RunGuard& claimed);

// The stock triggers that are off now, in their usual order.
std::vector<std::string> InactiveStockTriggers(Connection& connection);

}  // namespace avgcost
