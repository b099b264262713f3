#include "cli/batch_main.h"

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "cli/batch_options.h"
#include "cli/stop_signals.h"
#include "cli/terminal_observer.h"
#include "db/connection.h"
#include "db/connection_settings.h"
#include "db/db_error.h"
#include "db/schema_contract.h"
#include "db/statement_runner.h"
#include "engine/cost_report.h"
#include "engine/observer_fan.h"
#include "engine/reset_run.h"
#include "engine/run_guard.h"
#include "engine/run_log_file.h"
#include "settings/suite_folder.h"
#include "settings/suite_settings.h"

namespace avgcost {
namespace {

// The one product's walk, for --trace-csv.
struct TraceCollector final : RunObserver {
  void InfoLine(const std::string&) override {}
  void ErrorLine(const std::string&, const std::string&) override {}
  void ProductTrace(const std::vector<TracePoint>& walked) override { points = walked; }
  std::vector<TracePoint> points;
};

// The report and the trace the command line asked for, and the report's
// summary on standard error. Returns the exit status a failed write means.
int WriteOutputs(const BatchOptions& batch, const CostReport& report, const std::vector<TracePoint>& trace,
                 std::FILE* out, std::FILE* err) {
  auto toFile = [&](const std::string& file, auto write) {
    std::ofstream stream(file, std::ios::binary | std::ios::trunc);
    write(stream);
    stream.close();
    if (!stream) {
      std::fprintf(err, "avgcost-batch: cannot write %s\n", file.c_str());
      return false;
    }
    return true;
  };
  if (batch.reportFile == "-") {
    std::ostringstream text;
    report.WriteCsv(text);
    std::fputs(text.str().c_str(), out);
    std::fflush(out);
  } else if (!batch.reportFile.empty() && !toFile(batch.reportFile, [&](std::ostream& s) { report.WriteCsv(s); })) {
    return kExitRunFailed;
  }
  if (!batch.traceFile.empty() && !toFile(batch.traceFile, [&](std::ostream& s) { WriteTraceCsv(s, trace); }))
    return kExitRunFailed;
  if (!batch.reportFile.empty())
    std::fprintf(err, "avgcost-batch: %s%s\n", batch.preview ? "preview, nothing written: " : "",
                 CostReport::SummaryText(report.Summary()).c_str());
  return kExitOk;
}

ConnectionSettings ResolveConnection(const BatchOptions& o) {
  // A connections file named on the command line must exist.
  if (!o.connectionsFile.empty()) {
    ConnectionSettings settings = LoadConnectionSettings(o.connectionsFile, o.connection);
    if (o.database) settings.database = *o.database;
    return settings;
  }
  return ResolveConnectionSettings(DefaultConnectionsFile(), o.connection, o.database);
}

}  // namespace

int RunBatch(const std::vector<std::string>& args, std::FILE* out, std::FILE* err) {
  ParsedCommandLine parsed = ParseBatchCommandLine(args);
  if (parsed.exitNow) {
    std::fputs(parsed.output.c_str(), *parsed.exitNow == kExitOk ? out : err);
    return *parsed.exitNow;
  }
  const BatchOptions& batch = parsed.options;

  SuiteSettings suite;
  std::string settingsError;
  std::unique_ptr<Connection> connection;
  try {
    try {
      ReadSuiteSettings(batch.settingsFile.empty() ? SuiteFolder() / contract::kSuiteSettingsFileName
                                                   : std::filesystem::path(batch.settingsFile),
                        suite);
    } catch (const std::exception& e) {
      settingsError = e.what();
    }
    connection = std::make_unique<Connection>(ResolveConnection(batch));
    stop_signals::OpeningEmbedded(IsEmbeddedDatabase(connection->Settings().database));
    connection->Open();
  } catch (const std::exception& e) {
    if (!settingsError.empty()) std::fprintf(err, "avgcost-batch: %s\n", settingsError.c_str());
    std::fprintf(err, "avgcost-batch: %s\n", e.what());
    return kExitRunFailed;
  }

  // With the report on standard output the information log goes only to
  // the log file.
  const bool reportToOut = batch.reportFile == "-";
  if (stop_signals::Requested()) {
    std::fputs(stop_signals::kStoppedBeforeRunLine, err);
    return kExitStopped;
  }
  TerminalObserver terminal(out, err, isatty(fileno(err)) != 0);
  terminal.OnOutputGone([] { stop_signals::Request(); });
  if (reportToOut) terminal.DropInfoLines();
  if (!settingsError.empty()) {
    // The repair of a killed run needs only the database: it is done
    // whatever the settings say.
    try {
      StatementRunner runner(*connection);
      RestoreAbandonedTriggers(runner, terminal);
    } catch (const std::exception& e) {
      std::fprintf(err, "avgcost-batch: %s\n", e.what());
    }
    std::fprintf(err, "avgcost-batch: %s\n", settingsError.c_str());
    return kExitRunFailed;
  }

  ResetOptions options = ToResetOptions(batch, ModeFromAddProd(suite.addProd));
  CostReport report;
  TraceCollector trace;
  std::unique_ptr<RunLogFile> logFile;
  if (batch.logFile) {
    logFile = std::make_unique<RunLogFile>(LogsFolder(SuiteFolder()), "avgcost-batch", options, batch.logKeepDays);
    if (!logFile->Error().empty()) std::fprintf(err, "avgcost-batch: %s\n", logFile->Error().c_str());
  }
  std::vector<RunObserver*> observers{&terminal, &report, &trace};
  if (logFile) observers.push_back(logFile.get());
  ObserverFan fan(observers);

  ResetRun run(*connection, fan, suite.costTax);
  struct Attached {
    explicit Attached(ResetRun& run) { stop_signals::Attach(run); }
    ~Attached() { stop_signals::Detach(); }
  } attached(run);

  RunSummary summary;
  try {
    summary = run.Run(options);
  } catch (const std::exception& e) {
    terminal.ClearBar();
    if (logFile) logFile->RunFailed(e.what());
    std::fprintf(err, "avgcost-batch: the run failed: %s\n", e.what());
    if (run.TriggersLeftOff())
      std::fprintf(err,
                   "avgcost-batch: the seven stock triggers are still switched off; the next start of either "
                   "program, or the next run, switches them on again.\n");
    return kExitRunFailed;
  }
  terminal.ClearBar();
  // An embedded database whose file went away took the run's work with it.
  const std::string& database = connection->Settings().database;
  std::error_code ec;
  if (IsEmbeddedDatabase(database) && !std::filesystem::exists(database, ec)) {
    std::fprintf(err,
                 "avgcost-batch: the database file %s was removed while the run lasted; nothing it wrote "
                 "remains.\n",
                 database.c_str());
    return kExitRunFailed;
  }
  if (int status = WriteOutputs(batch, report, trace.points, out, err); status != kExitOk) return status;
  if (summary.stopped()) {
    std::fprintf(err, "avgcost-batch: stopped on request after %zu of %zu products; triggers are active again.\n",
                 summary.productsDone, summary.products);
    return kExitStopped;
  }
  std::fprintf(err, "avgcost-batch: %zu products, %zu failed.\n", summary.products, summary.productsFailed);
  return summary.productsFailed ? kExitProductsFailed : kExitOk;
}

}  // namespace avgcost
