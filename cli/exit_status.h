#pragma once
// The batch front end's exit statuses, and which failures are temporary.
#include <exception>

namespace avgcost {

enum ExitStatus {
  kExitOk = 0,
  kExitProductsFailed = 1,
  kExitRunFailed = 2,
  kExitUsage = 64,
  kExitTryLater = 75,  // EX_TEMPFAIL: another reset runs, or another program holds the file
  kExitStopped = 130,
};

// The status of a run that an error ended: kExitTryLater when waiting may
// cure it, kExitRunFailed otherwise.
int FailureStatus(const std::exception& error);

}  // namespace avgcost
