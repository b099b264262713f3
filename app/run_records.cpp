#include "app/run_records.h"

#include <string>

namespace avgcost {

RunRecords::RunRecords(const std::filesystem::path& logsFolder, const ResetOptions& options,
                       const std::string& database)
    : logsFolder_(logsFolder),
      options_(options),
      kept_(StartKeptRun("avgcost-reset", options, database)),
      keepDays_(LogKeepDaysFromEnvironment()),
      logFile_(logsFolder, "avgcost-reset", options, keepDays_),
      fan_({&report_, &trace_, &logFile_, &logPreparation_}) {}

KeptReportFiles RunRecords::Keep(const std::string& ended, const KeptFiles& kept) {
  KeptRunInfo info = kept_;
  info.ended = ended;
  return KeepReport(logsFolder_, info, report_, kept, keepDays_);
}

}  // namespace avgcost
