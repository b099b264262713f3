#include "cli/batch_outputs.h"

#include <cerrno>
#include <cstring>
#include <sstream>
#include <string_view>

#include "cli/stop_signals.h"
#include "db/database_file.h"
#include "settings/output_file.h"
#include "settings/printable_text.h"

namespace avgcost {
namespace {

constexpr char kStandardOutput[] = "-";
constexpr char kUtf8ByteOrderMark[] = "\xEF\xBB\xBF";

KeptFiles Kept(const std::string& database) {
  const std::filesystem::path file = LocalDatabaseFile(database);
  return file.empty() ? KeptFiles{} : KeptFiles{file};
}

// The settings files the command line names, wherever they lie: the run
// reads them, no output replaces them.
std::string SettingsFileProblem(const BatchOptions& batch, const std::string& file) {
  const std::pair<const char*, const std::string&> read[] = {{"--connections", batch.connectionsFile},
                                                             {"--settings", batch.settingsFile}};
  for (const auto& [option, named] : read)
    if (!named.empty() && SameOutputFile(file, named))
      return "'" + file + "' is the file " + option + " names; no output replaces it";
  return {};
}

// The header rows of the report and the trace: a file beginning with one
// of them is an earlier output of this tool, which an output may replace.
OwnHeaders Headers() {
  OwnHeaders headers;
  std::ostringstream text;
  CostReport().WriteCsv(text);
  WriteTraceCsv(text, {});
  std::istringstream lines(text.str());
  for (std::string line; std::getline(lines, line);) {
    if (line.starts_with(kUtf8ByteOrderMark)) line.erase(0, std::string_view(kUtf8ByteOrderMark).size());
    if (line.ends_with('\r')) line.pop_back();
    headers.push_back(line);
  }
  return headers;
}

// Standard output, until a write fails or its reader goes away. A stop
// (a signal) ends a wait for a pipe nobody reads.
bool ToStandardOutput(const char* option, const std::string& bytes, std::FILE* out, std::FILE* err) {
  std::fflush(out);
  const int error =
      WriteAll(fileno(out), bytes, [before = stop_signals::Requests()] { return stop_signals::Requests() != before; });
  if (error == 0) return true;
  if (error == EPIPE || error == ECANCELED) {
    std::fprintf(err, "avgcost-batch: %s: %s before all of it was written.\n", option,
                 error == EPIPE ? "standard output was closed" : "stopped on request");
    return false;
  }
  // A full disk or a failing device is no stop: the run stands.
  std::fprintf(err, "avgcost-batch: %s: cannot write standard output: %s\n", option, std::strerror(error));
  return true;
}

}  // namespace

std::string RefusedOutputs(const BatchOptions& batch, const std::string& database) {
  if (batch.reportFile == kStandardOutput && batch.traceFile == kStandardOutput)
    return "--report and --trace-csv cannot both go to standard output";
  if (!batch.reportFile.empty() && !batch.traceFile.empty() && batch.reportFile != kStandardOutput &&
      batch.traceFile != kStandardOutput && SameOutputFile(batch.reportFile, batch.traceFile))
    return "--report and --trace-csv name the same file; one would replace the other";
  const KeptFiles kept = Kept(database);
  const OwnHeaders headers = Headers();
  const std::pair<const char*, std::string> outputs[] = {{"--report", batch.reportFile},
                                                         {"--trace-csv", batch.traceFile}};
  for (const auto& [option, file] : outputs) {
    if (file.empty() || file == kStandardOutput) continue;
    std::string problem = OutputFileProblem(file, kept, headers);
    if (problem.empty()) problem = SettingsFileProblem(batch, file);
    if (!problem.empty()) return std::string(option) + ": " + problem;
  }
  return {};
}

bool WriteOutputs(const BatchOptions& batch, const std::string& database, const CostReport& report,
                  const std::vector<TracePoint>& trace, std::FILE* out, std::FILE* err, bool* notWritten) {
  const KeptFiles kept = Kept(database);
  const OwnHeaders headers = Headers();
  bool whole = true;
  auto write = [&](const char* option, const std::string& file, const std::string& bytes) {
    if (file.empty()) return;
    if (file == kStandardOutput) {
      // The mark tells a spreadsheet the file is UTF-8; a program reading
      // the pipe would take it for data.
      const std::string_view mark = kUtf8ByteOrderMark;
      const std::string text = bytes.starts_with(mark) ? bytes.substr(mark.size()) : bytes;
      whole = ToStandardOutput(option, text, out, err) && whole;
    } else if (std::string problem = ReplaceFile(file, bytes, kept, headers); !problem.empty()) {
      std::fprintf(err, "avgcost-batch: %s: not written: %s\n", option, PrintableText(problem).c_str());
      if (notWritten) *notWritten = true;
    }
  };
  std::ostringstream text;
  report.WriteCsv(text);
  write("--report", batch.reportFile, text.str());
  text.str("");
  WriteTraceCsv(text, trace);
  write("--trace-csv", batch.traceFile, text.str());
  if (!batch.reportFile.empty())
    std::fprintf(err, "avgcost-batch: %s\n", CostReport::SummaryText(report.Summary(), batch.preview).c_str());
  return whole;
}

}  // namespace avgcost
