#include "cli/exit_status.h"

#include "db/db_error.h"
#include "engine/run_busy_error.h"

namespace avgcost {

int FailureStatus(const std::exception& error) {
  if (dynamic_cast<const RunBusyError*>(&error)) return kExitTryLater;
  // An embedded file another program has open: it is free once that ends.
  if (const auto* connect = dynamic_cast<const ConnectError*>(&error); connect && connect->HeldByAnotherProgram())
    return kExitTryLater;
  return kExitRunFailed;
}

}  // namespace avgcost
