#pragma once
// The batch front end's command line.
#include <chrono>
#include <optional>
#include <string>
#include <vector>

#include "cli/exit_status.h"
#include "db/connection_settings.h"
#include "engine/reset_options.h"

namespace avgcost {

struct BatchOptions {
  std::optional<std::string> database;  // overrides the named connection's
  std::string connection = kDefaultConnectionName;
  std::string connectionsFile;  // empty: beside the executable
  std::string settingsFile;     // empty: beside the executable
  std::optional<std::string> since;
  bool changed = false;
  std::string product;
  std::optional<std::string> stocktake;
  bool history = false;
  std::optional<ResetMode> mode;
  bool preview = false;
  std::string reportFile;  // "-": standard output, instead of the information log
  std::string traceFile;   // "-": standard output, as for the report
  bool logFile = false;
  std::string logDir;  // empty: logs in the suite folder
  std::optional<int> logKeepDays;  // none: AVGCOST_LOG_KEEP_DAYS, or 30
  // --quiet: nothing on standard output and no bar; on standard error
  // nothing at all after a clean run, a short summary after one that needs
  // a look; --verbose: also the page cache the run got.
  bool quiet = false;
  bool verbose = false;
  // --wait-idle: before the run, wait this long at most for the suite's
  // other programs to detach.
  std::optional<std::chrono::seconds> waitIdle;
};

// "90", "90s", "30m", "2h": a duration of whole seconds, minutes or hours;
// none when the text is no such duration.
std::optional<std::chrono::seconds> ParseDuration(const std::string& text);

// Help text wrapped to `width` columns, each wrapped line indented as the
// text it continues (an option's description under its description).
std::string WrapHelp(const std::string& text, std::size_t width = 80);

struct ParsedCommandLine {
  BatchOptions options;
  std::optional<int> exitNow;  // --help, --version or bad usage: exit with this
  std::string output;          // what to print then (stdout for 0, stderr otherwise)
};

ParsedCommandLine ParseBatchCommandLine(const std::vector<std::string>& args);

// The run's options: full run without --since, condition, product and so on.
ResetOptions ToResetOptions(const BatchOptions& batch, ResetMode settingsMode);

}  // namespace avgcost
