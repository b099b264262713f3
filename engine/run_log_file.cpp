#include "engine/run_log_file.h"

#include <chrono>
#include <ctime>
#include <system_error>

#include "settings/text.h"

namespace avgcost {
namespace {

constexpr const char* kPrefix = "avgcost-reset-";
constexpr const char* kSuffix = ".log";

std::string Now(const char* format) {
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  char text[32];
  std::strftime(text, sizeof text, format, &local);
  return text;
}

// Removes the tool's own day files older than `keepDays`; nothing else in
// the folder is touched.
void Prune(const std::filesystem::path& folder, int keepDays) {
  if (keepDays <= 0) return;
  std::error_code ec;
  const auto limit = std::filesystem::file_time_type::clock::now() - std::chrono::hours(24 * keepDays);
  for (const auto& entry : std::filesystem::directory_iterator(folder, ec)) {
    const std::string name = entry.path().filename().string();
    if (!name.starts_with(kPrefix) || !name.ends_with(kSuffix) || !entry.is_regular_file(ec)) continue;
    if (entry.last_write_time(ec) < limit) std::filesystem::remove(entry.path(), ec);
  }
}

}  // namespace

std::string DescribeOptions(const ResetOptions& o) {
  std::string text;
  if (!Trim(o.productId).empty())
    text = "product " + o.productId;
  else if (o.specifiedDateOn)
    text = std::string(o.condition == 1 ? "changed products" : "products with purchases or returns") + " since " +
           o.specifiedDate;
  else
    text = "every stocked product (full run)";
  if (o.stocktakeOn) text += ", stocktake " + o.stocktakeText;
  text += o.historyOn ? ", history on" : ", history off";
  text += o.mode == ResetMode::AddCost ? ", mode addcost" : ", mode general";
  if (o.preview) text += ", preview";
  return text;
}

RunLogFile::RunLogFile(const std::filesystem::path& logsFolder, const std::string& frontEnd,
                       const ResetOptions& options, int keepDays) {
  std::error_code ec;
  std::filesystem::create_directories(logsFolder, ec);
  path_ = logsFolder / (kPrefix + Now("%Y-%m-%d") + kSuffix);
  out_.open(path_, std::ios::app | std::ios::binary);
  if (!out_) {
    error_ = "Cannot write the log file " + path_.string();
    return;
  }
  Prune(logsFolder, keepDays);
  Write("=== " + Now("%Y-%m-%d %H:%M:%S") + " run started (" + frontEnd + "): " + DescribeOptions(options));
}

void RunLogFile::Write(const std::string& text) {
  if (!out_) return;
  out_ << text << '\n';
  out_.flush();
}

void RunLogFile::InfoLine(const std::string& line) { Write(line); }

void RunLogFile::ErrorLine(const std::string& line, const std::string& cause) {
  Write("ERROR " + line);
  Write("    cause: " + cause);
}

void RunLogFile::RunEnded(const RunSummary& s) {
  const char* how = s.end == RunEnd::Complete ? "complete" : s.end == RunEnd::Stopped ? "stopped" : "connection lost";
  Write("=== " + Now("%Y-%m-%d %H:%M:%S") + " run ended: " + how + ", " + std::to_string(s.productsDone) + " of " +
        std::to_string(s.products) + " products walked, " + std::to_string(s.productsFailed) + " failed");
}

void RunLogFile::RunFailed(const std::string& message) {
  Write("=== " + Now("%Y-%m-%d %H:%M:%S") + " run failed: " + message);
}

}  // namespace avgcost
