/*
 * Puts a run's recorders behind one observer fan and, once the run is over, turns what they
 * gathered into closing lines and a kept report. The log file and its preparation lines exist
 * together or not at all, which decides whether failures are logged and a report is kept.
 */
#include "engine/run_session.h"

#include "engine/no_product_matched.h"

namespace avgcost {

RunSession::RunSession(RunSessionSetup setup)
    : setup_(std::move(setup)), kept_(StartKeptRun(setup_.program, setup_.options, setup_.database)) {
  std::vector<RunObserver*> observers = setup_.front;
  observers.insert(observers.end(), {&report_, &trace_});
  if (setup_.dayLog) {
    logFile_ = std::make_unique<RunLogFile>(setup_.logsFolder, setup_.program, setup_.options, setup_.keepDays);
    logPreparation_ = std::make_unique<PreparationLines>(*logFile_);
    observers.insert(observers.end(), {logFile_.get(), logPreparation_.get()});
  }
  // The fan holds plain pointers into this object; as the last member it is destroyed before the
  // recorders it points to.
  fan_ = std::make_unique<ObserverFan>(std::move(observers));
}

void RunSession::Failed(const std::string& message) {
  if (logFile_) logFile_->RunFailed(message);
}

std::string RunSession::NothingSelected(const std::optional<RunSummary>& summary, const std::string& failure) {
  // A run that failed or has no summary is not also reported as an empty selection.
  if (!failure.empty() || !summary) return {};
  std::string none = NoProductMatchedLine(setup_.options, *summary);
  if (!none.empty()) fan_->InfoLine(none);
  return none;
}

std::optional<KeptReportFiles> RunSession::Keep(const std::string& ended, const KeptFiles& kept) {
  if (!logFile_ || !trace_.loopReached) return std::nullopt;
  KeptRunInfo info = kept_;
  info.ended = ended;
  // The report of a run during which others wrote says so too.
  if (!logPreparation_->OthersWrote().empty()) info.ended += "; " + logPreparation_->OthersWrote();
  return KeepReport(setup_.logsFolder, info, report_, kept, setup_.keepDays);
}

}  // namespace avgcost
