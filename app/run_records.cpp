#include "app/run_records.h"

#include <string>

namespace avgcost {

RunRecords::RunRecords(const std::filesystem::path& logsFolder, const ResetOptions& options)
    : options_(options),
      logFile_(logsFolder, "avgcost-reset", options, LogKeepDaysFromEnvironment()),
      fan_({&report_, &trace_, &logFile_, &logPreparation_}) {}

}  // namespace avgcost
