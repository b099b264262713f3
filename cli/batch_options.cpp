/*
 * Turns the command line's argument list into checked run options, or into a text to print with an
 * exit status. ParseBatchCommandLine registers the options with CLI11, parses, then checks what
 * the library cannot: dates, durations, product ids and options that depend on each other. Values
 * needing a check or conversion wait in RawOptions and move to BatchOptions during that step, so a
 * caller must look at exitNow before using the options. ToResetOptions later maps the accepted
 * options to the engine's form, taking the settings' mode where the command line gave none.
 */
#include "cli/batch_options.h"

#include <CLI/CLI.hpp>

#include "engine/calendar.h"
#include "settings/big5.h"

namespace avgcost {
namespace {

// YYYY/MM/DD, zero-padded, a real calendar date.
std::string CheckDate(const std::string& text) {
  // The length test comes first because it makes the reads at 4 and 7 valid; the loop likewise
  // stops as soon as the shape has failed.
  bool shape = text.size() == 10 && text[4] == '/' && text[7] == '/';
  for (std::size_t i = 0; shape && i < text.size(); ++i)
    if (i != 4 && i != 7 && (text[i] < '0' || text[i] > '9')) shape = false;
  // ParseYmd sees only ten characters of the right shape: 2024/3/1 already fails on its length of
  // 8, while 2024/02/30 passes the shape and is left for ParseYmd to judge. An empty return means
  // the date stands.
  if (!shape || !ParseYmd(text)) return "'" + text + "' is not a valid date in the form YYYY/MM/DD";
  return {};
}

// Option values that reach BatchOptions only once checked.
struct RawOptions {
  // CLI11 writes into these by reference, so the object must outlive the parse. An untouched
  // member looks the same as one given an empty value or 0, which is why CheckOptions asks
  // app.count() whether the option was given.
  std::string database, since, stocktake, mode, waitIdle;
  int logKeepDays = 0;
};

// Every option with its help text, and the exit statuses.
void DescribeOptions(CLI::App& app, BatchOptions& o, RawOptions& raw) {
  app.add_option("--database", raw.database,
                 "Firebird connection string instead of the named connection's Database: a file path opens the "
                 "database embedded, host:path or host/port:path reaches a server (e.g. localhost:/srv/pos.fdb)");
  app.add_option("--connection", o.connection, "named connection in the connections file (default Lumvex)");
  app.add_option("--connections", o.connectionsFile, "connections file (default connections.ini in the suite folder)");
  app.add_option("--settings", o.settingsFile, "suite settings file (default Zintova.dat in the suite folder)");
  app.add_option("--since", raw.since,
                 "only products with purchases or purchase returns on or after this day (YYYY/MM/DD, e.g. "
                 "2024/03/01); without it every stocked product is reset and the run is recorded");
  app.add_flag("--changed", o.changed, "with --since: the products whose change date is on or after the day");
  app.add_option("--product", o.product, "only this product id, exactly as stored (e.g. P001)");
  app.add_option("--stocktake", raw.stocktake,
                 "start each product from its stocktake count of this day (YYYY/MM/DD, e.g. 2024/06/30)");
  app.add_flag("--history", o.history, "also write the costs into past sales, returns and store sales");
  // Any other word fails the parse itself, so CheckOptions can read whatever is not "addcost" as
  // general.
  app.add_option("--mode", raw.mode, "general or addcost; overrides the mode the ADD_PROD setting selects")
      ->check(CLI::IsMember({"general", "addcost"}));
  app.add_flag("--preview", o.preview,
               "compute the whole reset and write nothing: no statement that changes the database is executed, "
               "the triggers stay as they are; with --report it shows what a real run would change");
  app.add_option("--report", o.reportFile,
                 "write the cost change report as CSV (UTF-8) to this file, or to standard output with '-' (the "
                 "information log then goes only to the log file); a file is replaced whole, but only an empty one or "
                 "an earlier report or trace of this tool: anything else (the database, the suite's own files, the "
                 "day's logs, a file it cannot read, a link, a folder, a device, a FIFO) is refused before the run");
  app.add_option("--trace-csv", o.traceFile,
                 "with --product: write the product's ledger walk as CSV (date, key, flag, quantity, amount, "
                 "on-hand quantity, average before, average after) to this file, or to standard output with '-'");
  app.add_flag("--log-file", o.logFile,
               "also append the run to the day's log file in the suite folder's logs folder, and keep its cost change "
               "report there (avgcost-report-YYYY-MM-DD-HHMMSS.csv, the run's details in the .ini beside it)");
  app.add_option("--log-dir", o.logDir,
                 "as --log-file, with the day's log files and kept reports in this folder instead (e.g. the "
                 "service's state directory)");
  // The range is enforced while parsing. The default lives outside this option: without it
  // logKeepDays stays unset in BatchOptions, which differs from a given 0.
  app.add_option("--log-keep-days", raw.logKeepDays,
                 "days the day's log files and kept reports are kept; 0 keeps them all (default "
                 "AVGCOST_LOG_KEEP_DAYS, or 30)")
      ->check(CLI::Range(0, 36500));
  app.add_option("--wait-idle", raw.waitIdle,
                 "before the run, wait up to this long (e.g. 30m, 2h, 90s) until no other program has been attached "
                 "to the database for a few seconds, saying whom it waits for; exit 75 naming them when the time "
                 "passes. Without it the run starts at once and, while others are attached, commits often so their "
                 "updates never wait long");
  // The option pointer is kept so that --verbose can exclude it; giving both is a parse error and
  // ends as bad usage.
  auto* quiet = app.add_flag("-q,--quiet", o.quiet,
                             "print nothing on standard output and no progress bar; a clean run writes nothing "
                             "at all, a run that needs a look (a failure, a stop, a product failed, an output not "
                             "written) a short summary on standard error (for cron and systemd)");
  app.add_flag("-v,--verbose", o.verbose, "also say which database page cache the run got, on standard error")
      ->excludes(quiet);
  app.footer(
      "Exit status:\n"
      "  0    the run completed and no product failed\n"
      "  1    the run completed and some products failed (see standard error), or other programs wrote rows "
      "while the stock triggers were off\n"
      "  2    the run failed: settings, connection, or a step before or after the product loop\n"
      "  64   bad usage\n"
      "  75   try again later: another reset is running on the database, another program holds the "
      "embedded database file open, or --wait-idle waited in vain\n"
      "  130  stopped (SIGINT, SIGTERM, SIGHUP or a closed output pipe)\n");
  app.set_version_flag("--version", std::string("avgcost-batch ") + AVGCOST_VERSION);
}

// The options that mean nothing together or hold a bad value: the message,
// or empty when the options stand (then they are in `o`).
std::string CheckOptions(const CLI::App& app, BatchOptions& o, const RawOptions& raw) {
  // An empty id (a script's unset variable, say) must not mean every product.
  if (app.count("--product") && o.product.find_first_not_of(" \t") == std::string::npos)
    return "--product: the product id is empty; leave the option out to reset every product";
  // Ids are stored as Big5: one with no Big5 form names no product, and
  // its bytes are not echoed (they may not be text at all).
  if (app.count("--product")) {
    // Called for its exception alone; the converted bytes are dropped and o.product stays as
    // typed.
    try {
      ToBig5(o.product);
    } catch (const std::exception&) {
      return "--product: the product id holds a character with no Big5 form (or bytes that are no UTF-8 text); "
             "product ids are stored in Big5: give the id as the suite shows it";
    }
  }
  if (!o.traceFile.empty() && o.product.empty()) return "--trace-csv: it draws one product: give --product too";
  // Without a day there is nothing to compare change dates with, and ToResetOptions would
  // otherwise set the condition on a run whose date is off.
  if (o.changed && !app.count("--since"))
    return "--changed: it selects the products changed since a day: give --since too";
  // Copied even when given as an empty string, so the optional tells "not given" from "given
  // empty".
  if (app.count("--database")) o.database = raw.database;
  if (app.count("--log-keep-days")) o.logKeepDays = raw.logKeepDays;
  // A log folder implies logging, so later code can test logFile alone.
  if (!o.logDir.empty()) o.logFile = true;
  if (app.count("--since")) {
    if (auto e = CheckDate(raw.since); !e.empty()) return "--since: " + e;
    o.since = raw.since;
  }
  if (app.count("--stocktake")) {
    if (auto e = CheckDate(raw.stocktake); !e.empty()) return "--stocktake: " + e;
    o.stocktake = raw.stocktake;
  }
  if (app.count("--wait-idle")) {
    // A zero such as "0s" is a valid duration and leaves waitIdle set; only text that does not
    // parse is refused.
    o.waitIdle = ParseDuration(raw.waitIdle);
    if (!o.waitIdle) return "--wait-idle: '" + raw.waitIdle + "' is not a duration such as 90s, 30m or 2h";
  }
  if (app.count("--mode")) o.mode = raw.mode == "addcost" ? ResetMode::AddCost : ResetMode::General;
  return {};
}

}  // namespace

// Reads leading digits and at most one unit letter. "90" and "90s" give 90 seconds and "2h" gives
// 7200; "", "m", "1h30" and "5d" give none. Signs and blanks are not digits, so "-5" and " 5" give
// none too.
std::optional<std::chrono::seconds> ParseDuration(const std::string& text) {
  std::size_t digits = 0;
  while (digits < text.size() && text[digits] >= '0' && text[digits] <= '9') ++digits;
  // Six digits at most keep std::stol from overflowing and the result in range: 999999h is
  // 3,599,996,400 seconds, which std::chrono::seconds can hold.
  if (digits == 0 || digits > 6 || text.size() > digits + 1) return std::nullopt;
  const long number = std::stol(text.substr(0, digits));
  const char unit = digits < text.size() ? text[digits] : 's';
  switch (unit) {
    case 's':
      return std::chrono::seconds(number);
    case 'm':
      return std::chrono::minutes(number);
    case 'h':
      return std::chrono::hours(number);
  }
  return std::nullopt;
}

ParsedCommandLine ParseBatchCommandLine(const std::vector<std::string>& args) {
  ParsedCommandLine parsed;
  // The options are bound to the result's own members, so parsing fills the returned object
  // directly.
  BatchOptions& o = parsed.options;
  CLI::App app{
      "Rebuilds the moving average cost of the stocked products from their whole movement history and writes the "
      "costs back into the suite's database.\n\n"
      "Examples:\n"
      "  avgcost-batch\n"
      "      full run over every stocked product, recorded in CARRY_LIST\n"
      "  avgcost-batch --since 2024/03/01\n"
      "      products with purchases or returns since that day\n"
      "  avgcost-batch --since 2024/03/01 --changed\n"
      "      products changed since that day\n"
      "  avgcost-batch --product P001 --history\n"
      "      single product, also rewriting its sales costs\n"
      "  avgcost-batch --database /srv/pos/posdata.fdb --stocktake 2024/06/30\n"
      "      full run starting from the stocktake counts of that day\n"
      "  avgcost-batch --preview --report changes.csv\n"
      "      what a full run would change, nothing written\n"
      "  avgcost-batch --quiet --log-file\n"
      "      nightly: nothing printed on a clean run, a short summary otherwise\n",
      "avgcost-batch"};
  RawOptions raw;
  DescribeOptions(app, o, raw);

  // CLI11's parse of a vector takes arguments from the back, so they must be handed over last
  // first; in natural order a value would come before its option.
  std::vector<std::string> reversed(args.rbegin(), args.rend());
  try {
    // Help and version requests arrive as exceptions derived from ParseError. Their handlers must
    // stay ahead of the general one, or --help would exit as bad usage.
    app.parse(reversed);
  } catch (const CLI::CallForHelp&) {
    parsed.exitNow = kExitOk;
    parsed.output = WrapHelp(app.help());
    return parsed;
  } catch (const CLI::CallForVersion&) {
    parsed.exitNow = kExitOk;
    parsed.output = app.version() + "\n";
    return parsed;
  } catch (const CLI::ParseError& e) {
    parsed.exitNow = kExitUsage;
    parsed.output = std::string("avgcost-batch: ") + e.what() + "\nRun with --help for the options.\n";
    return parsed;
  }
  // Runs only after a successful parse. On a message the options may be partly filled, since
  // CheckOptions copies values as it goes and stops at the first problem.
  if (std::string message = CheckOptions(app, o, raw); !message.empty()) {
    parsed.exitNow = kExitUsage;
    parsed.output = "avgcost-batch: " + message + "\n";
  }
  return parsed;
}

// Works line by line and keeps the existing line breaks. With width 20, "  -x  one two three four"
// has its description at column 6: it is cut at the blank at 19, and "four" goes to the next line
// behind six blanks.
std::string WrapHelp(const std::string& text, std::size_t width) {
  std::string wrapped;
  std::size_t start = 0;
  while (start < text.size()) {
    std::size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    std::string line = text.substr(start, end - start);
    start = end + 1;
    // Continued lines start where the text does: after an option's names
    // and the blanks that follow them, or at the line's own indent.
    const std::size_t indent = line.find_first_not_of(' ');
    // An all-blank line has no indent to find and hangs at 0.
    std::size_t hang = indent == std::string::npos ? 0 : indent;
    if (const std::size_t gap = line.find("  ", hang); gap != std::string::npos) {
      const std::size_t at = line.find_first_not_of(' ', gap);
      // Only a text column in the left half counts (below 40 for width 80), so a double blank far
      // to the right cannot squeeze the continued lines into a narrow strip.
      if (at != std::string::npos && at < width / 2) hang = at;
    }
    while (line.size() > width) {
      // The search includes position width itself: a blank there leaves a piece of exactly width
      // characters.
      std::size_t cut = line.rfind(' ', width);
      // A blank inside the indent is no use as a cut: the rest would be indented to the same line
      // again and the loop would not end. The word is too long for the column, so it overruns up
      // to the next blank.
      if (cut == std::string::npos || cut <= hang) cut = line.find(' ', width);
      // No blank follows either, so the long word is kept whole rather than broken.
      if (cut == std::string::npos) break;
      wrapped += line.substr(0, cut) + "\n";
      const std::size_t next = line.find_first_not_of(' ', cut);
      line = std::string(hang, ' ') + (next == std::string::npos ? std::string() : line.substr(next));
    }
    wrapped += line;
    // A last line without a line break gets none, so the text ends as it came.
    if (end < text.size()) wrapped += "\n";
  }
  return wrapped;
}

ResetOptions ToResetOptions(const BatchOptions& batch, ResetMode settingsMode) {
  ResetOptions o;
  o.specifiedDateOn = batch.since.has_value();
  // The date text is a blank form with the slashes in place when no day was given; specifiedDateOn
  // tells the two cases apart. The stocktake pair below works the same way.
  o.specifiedDate = batch.since.value_or("    /  /  ");
  o.condition = batch.changed ? 1 : 0;
  o.productId = batch.product;
  o.stocktakeOn = batch.stocktake.has_value();
  o.stocktakeText = batch.stocktake.value_or("    /  /  ");
  o.historyOn = batch.history;
  o.preview = batch.preview;
  // A mode given with --mode wins; otherwise the caller's settingsMode applies.
  o.mode = batch.mode.value_or(settingsMode);
  return o;
}

}  // namespace avgcost
