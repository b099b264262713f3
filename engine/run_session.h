#pragma once
// What a front end keeps of one run besides what it shows: the cost change
// report, the walk of a single product, the day's log file (when there is
// one) and, once the run has ended, the report kept beside it. The window
// and the batch each compose one and only say its outcome their own way.
#include <filesystem>
#include <memory>
#include <optional>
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

struct RunSessionSetup {
  std::string program;  // "avgcost-reset" or "avgcost-batch"
  std::filesystem::path logsFolder;
  ResetOptions options;
  std::string database;  // the connection string the run works on
  int keepDays = 30;
  bool dayLog = true;  // write the day's log file (and so keep reports)
  // Observers that hear the run first (the batch's terminal).
  std::vector<RunObserver*> front;
};

class RunSession final {
 public:
  // Opens the day's log file, when there is one, and writes the run's start.
  explicit RunSession(RunSessionSetup setup);

  // Fed on the run's thread; read only once the run has ended.
  RunObserver& Observer() { return *fan_; }
  // The run ended with an error of its own.
  void Failed(const std::string& message);

  // Once the run has ended (`summary` none when it never ended its loop;
  // `failure` the run's error, if any):
  // the line that says nothing was selected, when that is so, goes to the
  // records and is returned for the front end to show; empty otherwise.
  std::string NothingSelected(const std::optional<RunSummary>& summary, const std::string& failure);
  // Keeps the report and the run's details beside the day's log file when
  // the run reached its products and there is a day's log; `ended` says
  // how the run ended (KeptRunEnding), `kept` names files no report may
  // replace (the database's own). None when nothing was to be kept.
  std::optional<KeptReportFiles> Keep(const std::string& ended, const KeptFiles& kept);

  const CostReport& Report() const { return report_; }
  const std::vector<TracePoint>& Trace() const { return trace_.points; }
  const ResetOptions& Options() const { return setup_.options; }
  // The day's log file; none without one.
  const RunLogFile* LogFile() const { return logFile_.get(); }
  // The run reached its product loop: its report is worth keeping, however
  // it ended.
  bool LoopReached() const { return trace_.loopReached; }

 private:
  RunSessionSetup setup_;
  KeptRunInfo kept_;
  CostReport report_;
  TraceCollector trace_;
  std::unique_ptr<RunLogFile> logFile_;
  std::unique_ptr<PreparationLines> logPreparation_;
  std::unique_ptr<ObserverFan> fan_;
};

}  // namespace avgcost
