#pragma once
// Every run's cost change report, kept beside the day's log files: one CSV
// per run (the format "--report" and "另存 CSV..." write), and beside it an
// INI file of the same name that says which run it was. Programs that read
// the CSV see it as ever; the run's details never mix with its rows.
#include <ctime>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "db/connection_settings.h"  // DatabaseWithoutCredentials
#include "engine/cost_report.h"
#include "engine/reset_options.h"
#include "engine/run_log_file.h"
#include "settings/output_file.h"

namespace avgcost {

// What the side file says of a run.
struct KeptRunInfo {
  std::time_t startedAt = 0;
  std::string started;   // startedAt in local time, "YYYY-MM-DD HH:MM:SS"
  std::string program;   // avgcost-reset or avgcost-batch
  std::string options;   // as the day's log file words them
  std::string database;  // the connection string, never a password
  bool preview = false;
  std::string ended;  // how the run ended, as the day's log file says it
};

// The details known when a run starts; `ended` is filled in at its end.
KeptRunInfo StartKeptRun(const std::string& program, const ResetOptions& options, const std::string& database);

// How a run ended, for the side file: the loop's end when the run gave one,
// and the error that ended it, if any.
std::string KeptRunEnding(const std::optional<RunSummary>& summary, const std::string& failure);

struct KeptReportFiles {
  std::filesystem::path csv, info;
  std::string error;  // why the report was not kept; empty when it was
};

// Writes the run's report and its side file (the run's details and its
// products counted by outcome) into `logsFolder` (made when missing) under
// the next free name of the run's start second,
// avgcost-report-YYYY-MM-DD-HHMMSS[-N].csv and .ini, each as a new file,
// never over anything already under that name, `kept` or a link. Then removes the
// kept reports older than `keepDays` days (0 keeps them all), as the day's
// log files are.
KeptReportFiles KeepReport(const std::filesystem::path& logsFolder, const KeptRunInfo& info, const CostReport& report,
                           const KeptFiles& kept, int keepDays);

// The kept reports (and their side files) older than `keepDays` days;
// nothing else in the folder, and never a link.
void PruneKeptReports(const std::filesystem::path& logsFolder, int keepDays);

// The report of the latest run kept in `logsFolder`, by the start time in
// its name; none when no report is kept there.
std::optional<std::filesystem::path> LastKeptReport(const std::filesystem::path& logsFolder);

// The side file of a kept report.
std::filesystem::path KeptRunInfoFile(const std::filesystem::path& csv);

// A kept report read back: its rows as the run reported its products, and
// the side file's details (empty fields when it is missing). `error` says
// why the CSV could not be read.
struct LoadedReport {
  std::vector<ProductResult> products;
  KeptRunInfo info;
  std::string error;
};
LoadedReport LoadKeptReport(const std::filesystem::path& csv);

// The products of a cost change report CSV as CostReport::WriteCsv wrote
// them, each cell found by its column's name in the header
// (kCostReportColumns), so an earlier layout reads too. Rows that do not
// read as such are left out; without a product and an outcome column, all.
std::vector<ProductResult> ReadCostReportCsv(std::string_view csv);

}  // namespace avgcost
