#include "db/fault_point.h"

#include <csignal>
#include <cstdlib>
#include <string>

namespace avgcost {

void FaultPoint(std::string_view place) {
  static const std::string killAt = [] {
    const char* at = std::getenv("AVGCOST_KILL_AT");
    return std::string(at ? at : "");
  }();
  if (!killAt.empty() && killAt == place) std::raise(SIGKILL);
}

}  // namespace avgcost
