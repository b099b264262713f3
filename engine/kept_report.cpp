/*
 * Writes a run's cost report and its side file as a pair, finds the latest report and reads it
 * back. KeepReport picks one free name for both, writes the CSV, then the side file only if that
 * worked, and prunes last. The file name is the only index: ParseKeptName decides which files may
 * be pruned and which report is latest, so it must accept whatever KeptFileName builds. Reading
 * goes from NextRecord through kReadColumns into ProductResult, with the details taken separately
 * by ReadInfo.
 */
#include "engine/kept_report.h"

#include <algorithm>
#include <charconv>
#include <sstream>
#include <system_error>
#include <tuple>

#include "db/value.h"
#include "settings/bounded_file.h"
#include "settings/ini_file.h"

namespace avgcost {
namespace {

constexpr std::string_view kPrefix = "avgcost-report-";
constexpr const char* kSection = "run";
// A report of 100,000 products is some 10 MB; anything much larger is not
// one of ours.
constexpr std::size_t kMaxReportBytes = 256u << 20;
constexpr std::size_t kMaxInfoBytes = 1u << 20;

// The formatted text must fit in 32 bytes with its terminator, or strftime leaves the buffer
// unspecified; the longest format used here gives 19 characters.
std::string LocalTime(std::time_t at, const char* format) {
  std::tm local{};
  localtime_r(&at, &local);
  char text[32];
  std::strftime(text, sizeof text, format, &local);
  return text;
}

// The start stamp and the sequence of a kept report's name:
// avgcost-report-YYYY-MM-DD-HHMMSS.csv is the first of its second,
// ...-HHMMSS-2.csv the next. Any other name is not one of ours.
struct KeptName {
  std::string stamp;
  int sequence = 1;
  // Stamps have a fixed width, so text order is time order. The sequence compares as a number,
  // which puts 10 after 2, unlike the order of the file names.
  bool operator<(const KeptName& other) const {
    return std::tie(stamp, sequence) < std::tie(other.stamp, other.sequence);
  }
};

// "avgcost-report-2024-01-31-080509-2.csv" gives the stamp "2024-01-31-080509" and sequence 2;
// without "-2" the sequence stays 1.
std::optional<KeptName> ParseKeptName(std::string_view name, std::string_view extension) {
  if (!name.starts_with(kPrefix) || !name.ends_with(extension)) return std::nullopt;
  // The prefix holds no '.', with which the extension starts, so the two cannot overlap and this
  // length never drops below zero.
  std::string_view rest = name.substr(kPrefix.size(), name.size() - kPrefix.size() - extension.size());
  constexpr std::string_view kShape = "0000-00-00-000000";
  if (rest.size() < kShape.size()) return std::nullopt;
  for (std::size_t i = 0; i < kShape.size(); ++i) {
    const bool digit = rest[i] >= '0' && rest[i] <= '9';
    // A '0' in the shape stands for one digit, a '-' for itself. Only the shape is checked, not
    // the calendar.
    if (kShape[i] == '-' ? rest[i] != '-' : !digit) return std::nullopt;
  }
  KeptName kept{std::string(rest.substr(0, kShape.size()))};
  rest.remove_prefix(kShape.size());
  if (rest.empty()) return kept;
  // "-N" with N from 2 on, no leading zero.
  if (rest.size() < 2 || rest[0] != '-' || rest[1] < '1' || rest[1] > '9') return std::nullopt;
  const auto [end, ec] = std::from_chars(rest.data() + 1, rest.data() + rest.size(), kept.sequence);
  // Digits must run to the end, so "-2x" is refused, as is a number too big for int. "-1" is
  // refused because KeptFileName gives the first report no suffix.
  if (ec != std::errc() || end != rest.data() + rest.size() || kept.sequence < 2) return std::nullopt;
  return kept;
}

// The filter for pruning: it takes both extensions, so a side file ages out like its report.
bool IsKeptFileName(const std::string& name) {
  return ParseKeptName(name, ".csv").has_value() || ParseKeptName(name, ".ini").has_value();
}

std::string KeptFileName(const std::string& stamp, int sequence, const char* extension) {
  return std::string(kPrefix) + stamp + (sequence > 1 ? "-" + std::to_string(sequence) : "") + extension;
}

// A value of the side file stays on its line, whatever was typed.
std::string OneLine(std::string text) {
  std::replace_if(
      text.begin(), text.end(), [](char c) { return c == '\r' || c == '\n'; }, ' ');
  return text;
}

// The start time is written from startedAt, not from the text in `started`. The report name and
// the counts are for other readers; ReadInfo does not take them back.
std::string InfoText(const KeptRunInfo& info, const std::string& csvName, const CostReportSummary& counts) {
  IniFile ini = IniFile::Parse("");
  ini.Set(kSection, "started", LocalTime(info.startedAt, "%Y-%m-%d %H:%M:%S"));
  ini.Set(kSection, "program", OneLine(info.program));
  ini.Set(kSection, "options", OneLine(info.options));
  // KeepReport accepts a KeptRunInfo from any caller, so the credentials are removed here even if
  // StartKeptRun has done it already.
  ini.Set(kSection, "database", OneLine(DatabaseWithoutCredentials(info.database)));
  ini.Set(kSection, "preview", info.preview ? "1" : "0");
  ini.Set(kSection, "ended", OneLine(info.ended));
  ini.Set(kSection, "report", csvName);
  ini.Set(kSection, "reset", std::to_string(counts.reset));
  ini.Set(kSection, "failed", std::to_string(counts.failed));
  ini.Set(kSection, "empty ledger", std::to_string(counts.emptyLedger));
  return ini.Serialize();
}

// An unreadable file or a missing key leaves the field empty, and preview is true only for exactly
// "1". startedAt stays 0: only its text form is restored.
KeptRunInfo ReadInfo(const std::filesystem::path& file) {
  KeptRunInfo info;
  const BoundedFile read = ReadBoundedFile(file, kMaxInfoBytes);
  if (read.problem != BoundedFile::Problem::kNone) return info;
  const IniFile ini = IniFile::Parse(read.bytes);
  auto get = [&](const char* key) { return ini.Get(kSection, key).value_or(""); };
  info.started = get("started");
  info.program = get("program");
  info.options = get("options");
  info.database = get("database");
  info.preview = get("preview") == "1";
  info.ended = get("ended");
  return info;
}

// The fields of one CSV record starting at `at`, which moves past it.
std::vector<std::string> NextRecord(std::string_view csv, std::size_t& at) {
  // Starts with one field, so an empty line yields one empty field, not none. The record
  // a,"b,""c""" yields two: a and b,"c".
  std::vector<std::string> fields(1);
  bool quoted = false;
  while (at < csv.size()) {
    const char c = csv[at++];
    if (quoted) {
      if (c != '"')
        fields.back() += c;
      else if (at < csv.size() && csv[at] == '"')
        fields.back() += csv[at++];
      else
        quoted = false;
    } else if (c == '"') {
      quoted = true;
    } else if (c == ',') {
      fields.emplace_back();
    } else if (c == '\n') {
      // Only a line break outside quotes ends the record; inside them it is part of the cell.
      break;
    } else if (c != '\r') {
      // A carriage return outside quotes is dropped, so both CRLF and LF line ends read alike.
      fields.back() += c;
    }
  }
  return fields;
}

// A text cell as it was before the writer guarded it against formulas.
std::string Unguarded(const std::string& cell) {
  // "'-5" becomes "-5", while "'abc" keeps its apostrophe because the second character is not one
  // of those listed.
  const bool guarded =
      cell.size() >= 2 && cell[0] == '\'' && std::string_view("=+-@\t\r").find(cell[1]) != std::string_view::npos;
  return guarded ? cell.substr(1) : cell;
}

// Matches the exact wording of CostReport::OutcomeText, so changing that wording makes the rows of
// reports already kept unreadable.
std::optional<ProductOutcome> Outcome(const std::string& text) {
  for (ProductOutcome outcome : {ProductOutcome::Reset, ProductOutcome::Failed, ProductOutcome::EmptyLedger})
    if (text == CostReport::OutcomeText(outcome)) return outcome;
  return std::nullopt;
}

// The columns a kept report is read by, each under its name in the
// report's header (kCostReportColumns); a column the header lacks is left
// at its default, but for the product and its outcome.
constexpr std::string_view kProductColumn = "product";
constexpr std::string_view kOutcomeColumn = "outcome";

struct ReadColumn {
  std::string_view name;
  // Reads the cell into the product; false when it cannot be one of ours.
  bool (*read)(ProductResult&, const std::string&);
  // Stays 0 in kReadColumns; ReadCostReportCsv sets it in its own copies.
  std::size_t at = 0;  // its place in the header being read
};

// An empty or malformed number reads as 0 and never rejects the row. The old average is read
// without this helper, so there it stays absent instead of 0.
bool ReadNumber(const std::string& cell, double& into) {
  into = ParseDecimalNumber(cell).value_or(0);
  return true;
}

const ReadColumn kReadColumns[] = {
    {kProductColumn, [](ProductResult& p, const std::string& cell) { return (p.productId = Unguarded(cell)), true; }},
    {"old average",
     [](ProductResult& p, const std::string& cell) { return (p.oldAvg = ParseDecimalNumber(cell)), true; }},
    {"new average", [](ProductResult& p, const std::string& cell) { return ReadNumber(cell, p.newAvg); }},
    {"on-hand quantity", [](ProductResult& p, const std::string& cell) { return ReadNumber(cell, p.onHandQty); }},
    {"ledger rows",
     [](ProductResult& p, const std::string& cell) {
       const auto rows = ParseDecimalNumber(cell);
       // Rejects the row before the cast, since converting a negative double to an unsigned type
       // is undefined.
       if (!rows || *rows < 0) return false;
       p.ledgerRows = static_cast<std::size_t>(*rows);
       return true;
     }},
    {kOutcomeColumn,
     [](ProductResult& p, const std::string& cell) {
       const auto outcome = Outcome(cell);
       if (outcome) p.outcome = *outcome;
       return outcome.has_value();
     }},
    {"message", [](ProductResult& p, const std::string& cell) { return (p.message = Unguarded(cell)), true; }},
};

}  // namespace

// The clock is read once, so the side file's start time and the stamp in the file names agree.
KeptRunInfo StartKeptRun(const std::string& program, const ResetOptions& options, const std::string& database) {
  KeptRunInfo info;
  info.startedAt = std::time(nullptr);
  info.started = LocalTime(info.startedAt, "%Y-%m-%d %H:%M:%S");
  info.program = program;
  info.options = DescribeOptions(options);
  info.database = DatabaseWithoutCredentials(database);
  info.preview = options.preview;
  return info;
}

// With only a failure the text is "failed: ..."; with both, the loop's end comes first, followed
// by "; then failed: ...".
std::string KeptRunEnding(const std::optional<RunSummary>& summary, const std::string& failure) {
  std::string text = summary ? RunEndedText(*summary) : std::string();
  if (!failure.empty()) text += (text.empty() ? "failed: " : "; then failed: ") + failure;
  return text.empty() ? "ended before its product loop" : text;
}

KeptReportFiles KeepReport(const std::filesystem::path& logsFolder, const KeptRunInfo& info, const CostReport& report,
                           const KeptFiles& kept, int keepDays) {
  KeptReportFiles files;
  std::error_code ec;
  // An error here is not reported at once: without the folder, the write below fails and supplies
  // the message.
  std::filesystem::create_directories(logsFolder, ec);
  const std::string stamp = LocalTime(info.startedAt, "%Y-%m-%d-%H%M%S");
  // Two runs may start within one second (the window and a batch).
  for (int sequence = 1; files.csv.empty(); ++sequence) {
    // After 99 taken names it gives up with empty paths, and nothing is pruned.
    if (sequence > 99) return {{}, {}, "no free name for the report in " + logsFolder.string()};
    const auto csv = logsFolder / KeptFileName(stamp, sequence, ".csv");
    const auto side = logsFolder / KeptFileName(stamp, sequence, ".ini");
    // symlink_status does not follow links, so even a dangling link counts as taken. Both names
    // must be free, or the report and its side file would carry different sequences.
    if (!std::filesystem::exists(std::filesystem::symlink_status(csv, ec)) &&
        !std::filesystem::exists(std::filesystem::symlink_status(side, ec))) {
      files.csv = csv;
      files.info = side;
    }
  }
  std::ostringstream csv;
  report.WriteCsv(csv);
  // On failure files.csv still holds the chosen path, so callers must look at `error` before using
  // it.
  files.error = WriteNewFile(files.csv, csv.str(), kept);
  if (files.error.empty())
    files.error = WriteNewFile(files.info, InfoText(info, files.csv.filename().string(), report.Summary()), kept);
  // Runs even when a write failed.
  PruneKeptReports(logsFolder, keepDays);
  return files;
}

void PruneKeptReports(const std::filesystem::path& logsFolder, int keepDays) {
  RemoveOldFiles(logsFolder, keepDays, IsKeptFileName);
}

std::optional<std::filesystem::path> LastKeptReport(const std::filesystem::path& logsFolder) {
  std::optional<std::pair<KeptName, std::filesystem::path>> last;
  std::error_code ec;
  // With the error code given, a folder that cannot be opened yields an empty loop, and so no
  // report.
  for (const auto& entry : std::filesystem::directory_iterator(logsFolder, ec)) {
    const auto name = ParseKeptName(entry.path().filename().string(), ".csv");
    // is_regular_file follows links, so links need their own test.
    if (!name || !entry.is_regular_file(ec) || entry.is_symlink(ec)) continue;
    if (!last || last->first < *name) last.emplace(*name, entry.path());
  }
  if (!last) return std::nullopt;
  return last->second;
}

std::filesystem::path KeptRunInfoFile(const std::filesystem::path& csv) {
  // Works on a copy, because replace_extension changes the path in place.
  return std::filesystem::path(csv).replace_extension(".ini");
}

LoadedReport LoadKeptReport(const std::filesystem::path& csv) {
  LoadedReport loaded;
  const BoundedFile read = ReadBoundedFile(csv, kMaxReportBytes);
  if (read.problem != BoundedFile::Problem::kNone) {
    loaded.error = "the report " + csv.string() + " could not be read";
    return loaded;
  }
  loaded.products = ReadCostReportCsv(read.bytes);
  // A missing side file does not set `error`; the products still load, with empty details.
  loaded.info = ReadInfo(KeptRunInfoFile(csv));
  return loaded;
}

std::vector<ProductResult> ReadCostReportCsv(std::string_view csv) {
  // A UTF-8 byte order mark would otherwise stick to the first header name and keep it from
  // matching.
  if (csv.starts_with("\xEF\xBB\xBF")) csv.remove_prefix(3);
  std::size_t at = 0;
  const std::vector<std::string> header = NextRecord(csv, at);
  // Each column where the header names it: a report kept by an earlier
  // layout, with columns in another order or fewer of them, still reads.
  std::vector<ReadColumn> columns;
  // The header "outcome,product" gives outcome place 0 and product place 1. Names not in
  // kReadColumns are skipped.
  for (std::size_t i = 0; i < header.size(); ++i)
    for (const ReadColumn& column : kReadColumns)
      if (header[i] == column.name) columns.push_back({column.name, column.read, i});
  const auto has = [&](std::string_view name) {
    return std::ranges::any_of(columns, [&](const ReadColumn& c) { return c.name == name; });
  };
  std::vector<ProductResult> products;
  if (!has(kProductColumn) || !has(kOutcomeColumn)) return products;
  while (at < csv.size()) {
    // Takes at least one byte per call, so the loop ends even on malformed text.
    const std::vector<std::string> fields = NextRecord(csv, at);
    ProductResult p;
    bool readable = true;
    // One bad cell, or a row too short for a known column, drops the whole row; later good cells
    // cannot make it readable again. A blank line falls out this way too.
    for (const ReadColumn& column : columns)
      readable = column.at < fields.size() && column.read(p, fields[column.at]) && readable;
    if (readable) products.push_back(std::move(p));
  }
  return products;
}

}  // namespace avgcost
