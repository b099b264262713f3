#include "app/run_records.h"

#include <cstdlib>
#include <string>

namespace avgcost {

int LogKeepDaysFromEnvironment() {
  const char* text = std::getenv(kLogKeepDaysVariable);
  if (!text || !*text) return kDefaultLogKeepDays;
  char* end = nullptr;
  const long days = std::strtol(text, &end, 10);
  // A value that is not a whole number keeps the default rather than
  // pruning by a guess.
  if (*end != '\0' || days < 0 || days > 36500) return kDefaultLogKeepDays;
  return static_cast<int>(days);
}

RunRecords::RunRecords(const std::filesystem::path& logsFolder, const ResetOptions& options)
    : options_(options),
      logFile_(logsFolder, "avgcost-reset", options, LogKeepDaysFromEnvironment()),
      fan_({&report_, &trace_, &logFile_}) {}

}  // namespace avgcost
