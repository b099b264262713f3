#pragma once
// The run's lines kept on disk: one file a day in the suite folder's
// "logs" folder, appended to by every run of either front end, so the logs
// outlive the window.
#include <filesystem>
#include <fstream>
#include <string>

#include "engine/reset_options.h"
#include "engine/run_observer.h"

namespace avgcost {

inline constexpr int kDefaultLogKeepDays = 30;

class RunLogFile final : public RunObserver {
 public:
  // Appends the run's start (time, front end, options) to the day's file
  // under `logsFolder`, making the folder when needed, and removes the
  // tool's log files older than `keepDays` days. A file that cannot be
  // written leaves the run alone: Error() says why.
  RunLogFile(const std::filesystem::path& logsFolder, const std::string& frontEnd, const ResetOptions& options,
             int keepDays = kDefaultLogKeepDays);

  void InfoLine(const std::string& line) override;
  void ErrorLine(const std::string& line, const std::string& cause) override;
  void RunEnded(const RunSummary& summary) override;
  // A run that ended with an error of its own (before or after its loop).
  void RunFailed(const std::string& message);

  const std::filesystem::path& Path() const { return path_; }
  const std::string& Error() const { return error_; }

 private:
  void Write(const std::string& text);

  std::filesystem::path path_;
  std::ofstream out_;
  std::string error_;
};

// The logs folder of a suite folder.
inline std::filesystem::path LogsFolder(const std::filesystem::path& suiteFolder) { return suiteFolder / "logs"; }

// The options of a run as one line of text.
std::string DescribeOptions(const ResetOptions& options);

}  // namespace avgcost
