#pragma once
// The window's run session (engine/run_session.h): the day's log file is
// always written, the report kept beside it.
#include <filesystem>
#include <string>

#include "engine/run_session.h"

namespace avgcost {

class RunRecords final {
 public:
  // Opens the day's log file under `logsFolder` and writes the run's start;
  // `database` is the connection string the run works on.
  RunRecords(const std::filesystem::path& logsFolder, const ResetOptions& options, const std::string& database = {});

  RunObserver& Observer() { return session_.Observer(); }
  void Failed(const std::string& message) { session_.Failed(message); }
  const CostReport& Report() const { return session_.Report(); }
  const std::vector<TracePoint>& Trace() const { return session_.Trace(); }
  const ResetOptions& Options() const { return session_.Options(); }
  const RunLogFile& LogFile() const { return *session_.LogFile(); }
  bool LoopReached() const { return session_.LoopReached(); }
  // See RunSession::NothingSelected.
  std::string NothingSelected(const std::optional<RunSummary>& summary, const std::string& failure) {
    return session_.NothingSelected(summary, failure);
  }
  // Keeps the report and the run's details beside the day's log file;
  // `ended` says how the run ended.
  KeptReportFiles Keep(const std::string& ended, const KeptFiles& kept) {
    return session_.Keep(ended, kept).value_or(KeptReportFiles{});
  }

 private:
  RunSession session_;
};

}  // namespace avgcost
