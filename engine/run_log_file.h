#pragma once
// The run's lines kept on disk: one file a day in the suite folder's
// "logs" folder, appended to by every run of either front end, so the logs
// outlive the window.
#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "engine/reset_options.h"
#include "engine/run_observer.h"
#include "settings/unique_fd.h"

namespace avgcost {

inline constexpr int kDefaultLogKeepDays = 30;
// Overrides the days the log files are kept; 0 keeps them all.
inline constexpr const char* kLogKeepDaysVariable = "AVGCOST_LOG_KEEP_DAYS";
int LogKeepDaysFromEnvironment();

class RunLogFile final : public RunObserver {
 public:
  // Appends the run's start (time, front end, options) to the day's file
  // under `logsFolder`, making the folder when needed, and removes the
  // day files older than `keepDays` days (0 keeps them all). A file that
  // cannot be written leaves the run alone: Error() says why.
  RunLogFile(const std::filesystem::path& logsFolder, const std::string& frontEnd, const ResetOptions& options,
             int keepDays = kDefaultLogKeepDays);

  void InfoLine(const std::string& line) override;
  void ErrorLine(const std::string& line, const std::string& cause) override;
  void ClosingStarted() override;
  // Writes how long the closing steps took (a preview's are not the
  // run's), then how the run ended.
  void RunEnded(const RunSummary& summary) override;
  // A run that ended with an error of its own (before or after its loop).
  void RunFailed(const std::string& message);

  const std::filesystem::path& Path() const { return path_; }
  // Why the file could not be opened.
  const std::string& Error() const { return error_; }
  // Why a write after the opening failed; nothing more is written then.
  const std::string& WriteError() const { return writeError_; }

 private:
  void Write(const std::string& text);

  std::filesystem::path path_;
  UniqueFd fd_{-1};
  bool preview_ = false;
  std::optional<std::chrono::steady_clock::time_point> closingStart_;
  std::string error_, writeError_;
};

// Removes the files of `folder` that `ours` names and that were last written
// more than `keepDays` days ago (0 keeps them all); never a link, whatever
// it points at, and nothing else in the folder: it may hold the operator's
// own files under similar names.
void RemoveOldFiles(const std::filesystem::path& folder, int keepDays, bool (*ours)(const std::string& name));

// How long the closing steps of the last run in the day's log files of
// `logsFolder` took (the newest file that says it, its last saying); none
// when no file says it. The estimate of the next run counts it.
std::optional<double> LastClosingSeconds(const std::filesystem::path& logsFolder);

// The logs folder of a suite folder.
inline std::filesystem::path LogsFolder(const std::filesystem::path& suiteFolder) { return suiteFolder / "logs"; }

// The options of a run as one line of text.
std::string DescribeOptions(const ResetOptions& options);

// How a run's product loop ended, as one line of text ("complete, 12 of 12
// products walked, 1 failed"; after a lost connection, the products
// finished before it and those that failed or were undone).
std::string RunEndedText(const RunSummary& summary);

}  // namespace avgcost
