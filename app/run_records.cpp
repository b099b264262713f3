/*
 * Opens the run session from settings given by position, so their order must match its
 * declaration.
 */
#include "app/run_records.h"

namespace avgcost {

RunRecords::RunRecords(const std::filesystem::path& logsFolder, const ResetOptions& options,
                       const std::string& database)
    : session_({"avgcost-reset", logsFolder, options, database, LogKeepDaysFromEnvironment(), true, {}}) {}

}  // namespace avgcost
