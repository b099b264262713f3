#pragma once
// What the window keeps of a run besides its two logs: the cost change
// report, the walk of a single product, the day's log file and, once the
// run has ended, the report kept beside it.
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "engine/cost_report.h"
#include "engine/kept_report.h"
#include "engine/observer_fan.h"
#include "engine/preparation_lines.h"
#include "engine/reset_options.h"
#include "engine/run_log_file.h"
#include "engine/trace_collector.h"

namespace avgcost {

class RunRecords final {
 public:
  // Opens the day's log file under `logsFolder` and writes the run's start;
  // `database` is the connection string the run works on.
  RunRecords(const std::filesystem::path& logsFolder, const ResetOptions& options, const std::string& database = {});

  // Fed on the run's thread; read only once the run has ended.
  RunObserver& Observer() { return fan_; }
  // The run ended with an error of its own.
  void Failed(const std::string& message) { logFile_.RunFailed(message); }

  const CostReport& Report() const { return report_; }
  const std::vector<TracePoint>& Trace() const { return trace_.points; }
  const ResetOptions& Options() const { return options_; }
  const RunLogFile& LogFile() const { return logFile_; }
  // The run reached its product loop: its report is worth keeping, however
  // it ended.
  bool LoopReached() const { return trace_.loopReached; }
  // Keeps the report and the run's details beside the day's log file;
  // `ended` says how the run ended.
  KeptReportFiles Keep(const std::string& ended, const KeptFiles& kept);

 private:
  std::filesystem::path logsFolder_;
  ResetOptions options_;
  KeptRunInfo kept_;
  int keepDays_;
  CostReport report_;
  TraceCollector trace_;
  RunLogFile logFile_;
  PreparationLines logPreparation_{logFile_};
  ObserverFan fan_;
};

}  // namespace avgcost
