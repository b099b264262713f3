/*
 * Appends a run's lines to a log file named for the local day, prunes old day files, and later
 * reads the closing time back out of them. The constructor opens the file, prunes and writes the
 * start line; from then on each line goes through Write, which switches the log off at the first
 * failure instead of throwing. ClosingStarted stores a time that RunEnded turns into a duration
 * line, and LastClosingSeconds parses that line in a later run, so writer and parser must keep one
 * wording.
 */
#include "engine/run_log_file.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fstream>
#include <functional>
#include <string_view>
#include <system_error>
#include <vector>

#include "settings/output_file.h"
#include "settings/printable_text.h"
#include "settings/text.h"

namespace avgcost {
namespace {

// Used both to build the name and to recognise it: after a change here, files under the former
// name are neither pruned nor read.
constexpr const char* kPrefix = "avgcost-reset-";
constexpr const char* kSuffix = ".log";
// Both outer spaces count: the parser starts reading the number right behind the last one.
constexpr const char* kClosingTook = " closing steps took ";

// The formatted text must fit in 31 characters; the longest format used here gives 19.
std::string Now(const char* format) {
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  char text[32];
  std::strftime(text, sizeof text, format, &local);
  return text;
}

// avgcost-reset-YYYY-MM-DD.log and nothing else: the folder may hold the
// operator's own files under similar names.
bool IsDayFileName(const std::string& name) {
  const std::string_view prefix = kPrefix, suffix = kSuffix;
  // The exact length, 14 + 10 + 4 = 28, is checked first, so the date cut out below is 10
  // characters long.
  if (name.size() != prefix.size() + 10 + suffix.size() || !name.starts_with(prefix) || !name.ends_with(suffix))
    return false;
  const std::string_view date = std::string_view(name).substr(prefix.size(), 10);
  // Dashes at 4 and 7, digits elsewhere; the calendar is not checked, so 0000-99-99 passes.
  for (std::size_t i = 0; i < date.size(); ++i)
    if (i == 4 || i == 7 ? date[i] != '-' : (date[i] < '0' || date[i] > '9')) return false;
  return true;
}

}  // namespace

void RemoveOldFiles(const std::filesystem::path& folder, int keepDays, bool (*ours)(const std::string& name)) {
  if (keepDays <= 0) return;
  std::error_code ec;
  // Taken from the file clock, so it compares directly with last_write_time.
  const auto limit = std::filesystem::file_time_type::clock::now() - std::chrono::hours(24 * keepDays);
  for (const auto& entry : std::filesystem::directory_iterator(folder, ec)) {
    // is_regular_file follows links, hence the separate question about symlinks.
    if (!ours(entry.path().filename().string()) || !entry.is_regular_file(ec) || entry.is_symlink(ec)) continue;
    if (entry.last_write_time(ec) < limit) std::filesystem::remove(entry.path(), ec);
  }
}

std::string DescribeOptions(const ResetOptions& o) {
  std::string text;
  // A product number wins over a date; one of blanks alone counts as none.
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

int LogKeepDaysFromEnvironment() {
  const char* text = std::getenv(kLogKeepDaysVariable);
  if (!text || !*text) return kDefaultLogKeepDays;
  char* end = nullptr;
  // "30d" stops at the d and an overflowing number lands above the limit, so both give the
  // default. At 36500 days, the hours in RemoveOldFiles (876000) still fit an int.
  const long days = std::strtol(text, &end, 10);
  // A value that is not a whole number keeps the default rather than
  // pruning by a guess.
  if (*end != '\0' || days < 0 || days > 36500) return kDefaultLogKeepDays;
  return static_cast<int>(days);
}

RunLogFile::RunLogFile(const std::filesystem::path& logsFolder, const std::string& frontEnd,
                       const ResetOptions& options, int keepDays)
    : preview_(options.preview) {
  std::error_code ec;
  // A failure here is not reported by itself; it shows when the file cannot be opened.
  std::filesystem::create_directories(logsFolder, ec);
  // Fixed for the whole run: one that passes midnight stays in the file of its first day.
  path_ = logsFolder / (kPrefix + Now("%Y-%m-%d") + kSuffix);
  std::string why;
  fd_ = OpenForAppend(path_, why);
  if (fd_.get() < 0) {
    error_ = "Cannot write the log file: " + why;
    return;
  }
  RemoveOldFiles(logsFolder, keepDays, IsDayFileName);
  Write("=== " + Now("%Y-%m-%d %H:%M:%S") + " run started (" + frontEnd + "): " + DescribeOptions(options));
}

void RunLogFile::Write(const std::string& text) {
  if (fd_.get() < 0) return;
  if (const int error = WriteAll(fd_.get(), PrintableText(text) + '\n'); error != 0) {
    writeError_ = "The log file " + path_.string() + " could not be written (" + std::strerror(error) +
                  "); the rest of this run is not in it";
    // Without a descriptor every later Write returns at once, so the first failure's text stays.
    fd_ = UniqueFd(-1);
  }
}

void RunLogFile::InfoLine(const std::string& line) { Write(line); }

void RunLogFile::ErrorLine(const std::string& line, const std::string& cause) {
  Write("ERROR " + line);
  Write("    cause: " + cause);
}

std::string RunEndedText(const RunSummary& s) {
  const std::string of = std::to_string(s.productsDone) + " of " + std::to_string(s.products) + " products";
  const std::string failed = std::to_string(s.productsFailed);
  switch (s.end) {
    case RunEnd::Complete:
      // Leaves the switch for the shared return at the end.
      break;
    case RunEnd::Stopped:
      if (s.products == 0) return "stopped before the first product";
      return "stopped, " + of + " walked, " + failed + " failed";
    case RunEnd::ConnectionLost:
      // The products of the group the server undid count as failed, and no
      // longer as walked.
      return "connection lost, " + of + " finished before it (kept, or failed on their own), " + failed +
             " failed or undone";
  }
  return "complete, " + of + " walked, " + failed + " failed";
}

// A steady clock, so setting the system time during the closing steps does not distort the
// duration.
void RunLogFile::ClosingStarted() { closingStart_ = std::chrono::steady_clock::now(); }

void RunLogFile::RunEnded(const RunSummary& s) {
  // Without ClosingStarted there is no duration to write.
  if (closingStart_ && !preview_) {
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - *closingStart_).count();
    char text[32];
    std::snprintf(text, sizeof text, "%.1f", seconds);
    Write("=== " + Now("%Y-%m-%d %H:%M:%S") + kClosingTook + text + " s");
  }
  Write("=== " + Now("%Y-%m-%d %H:%M:%S") + " run ended: " + RunEndedText(s));
}

std::optional<double> LastClosingSeconds(const std::filesystem::path& logsFolder) {
  std::vector<std::filesystem::path> days;
  std::error_code ec;
  for (const auto& entry : std::filesystem::directory_iterator(logsFolder, ec))
    if (IsDayFileName(entry.path().filename().string()) && !entry.is_symlink(ec) && entry.is_regular_file(ec))
      days.push_back(entry.path());
  std::sort(days.begin(), days.end(), std::greater<>());  // the dates in the names sort as text
  for (const std::filesystem::path& day : days) {
    std::ifstream in(day);
    std::optional<double> last;
    // Runs are appended in turn, so a later match replaces an earlier one.
    for (std::string line; std::getline(in, line);) {
      const std::size_t at = line.find(kClosingTook);
      if (!line.starts_with("=== ") || at == std::string::npos) continue;
      char* end = nullptr;
      const char* number = line.c_str() + at + std::strlen(kClosingTook);
      const double seconds = std::strtod(number, &end);
      // Needs a number followed by exactly " s" to the line's end; a line cut short is passed
      // over.
      if (end != number && std::string_view(end) == " s" && seconds >= 0) last = seconds;
    }
    // A day without such a line sends the search on to the next older file.
    if (last) return last;
  }
  return std::nullopt;
}

// Writes no duration, even when the closing steps had begun.
void RunLogFile::RunFailed(const std::string& message) {
  Write("=== " + Now("%Y-%m-%d %H:%M:%S") + " run failed: " + message);
}

}  // namespace avgcost
