#include "cli/exit_status.h"

#include <ibase.h>

#include "db/db_error.h"
#include "engine/run_busy_error.h"

namespace avgcost {

int FailureStatus(const std::exception& error) {
  if (dynamic_cast<const RunBusyError*>(&error)) return kExitTryLater;
  // An embedded file another program has open: it is free once that ends.
  if (const auto* connect = dynamic_cast<const ConnectError*>(&error)) {
    const long code = connect->GdsCode();
    if (code == isc_instance_conflict || code == isc_already_opened) return kExitTryLater;
  }
  return kExitRunFailed;
}

}  // namespace avgcost
