#pragma once
// One reset at a time per database, and no stock trigger left off by a
// reset that died.
//
// A running reset marks its own attachment with a session variable. The
// database's monitoring tables show the variables of every live attachment,
// so a mark disappears with the attachment that set it — also when its
// program was killed or lost the connection — and nobody has to clear a
// stale lock by hand.
#include <string>

#include "db/statement_runner.h"
#include "engine/run_observer.h"

namespace avgcost {

class RunGuard {
 public:
  explicit RunGuard(StatementRunner& runner) : runner_(runner) {}
  ~RunGuard();

  // Marks this attachment as running a reset. Throws RunError, having
  // written nothing, when another live attachment runs one.
  void Claim();
  void Release();

  // The description of another live attachment running a reset, or empty.
  std::string OtherRun();

 private:
  StatementRunner& runner_;
  bool claimed_ = false;
};

// When any of the seven stock triggers is off while no reset runs, a reset
// died between switching them off and on: switch them on again and say so
// in the information log. Returns true when it did.
bool RestoreAbandonedTriggers(StatementRunner& runner, RunObserver& observer);

}  // namespace avgcost
