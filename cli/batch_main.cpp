#include "cli/batch_main.h"

#include <unistd.h>

#include <filesystem>

#include "cli/batch_options.h"
#include "cli/stop_signals.h"
#include "cli/terminal_observer.h"
#include "db/connection.h"
#include "db/connection_settings.h"
#include "db/db_error.h"
#include "db/statement_runner.h"
#include "engine/reset_run.h"
#include "engine/run_guard.h"
#include "settings/suite_folder.h"
#include "settings/suite_settings.h"

namespace avgcost {
namespace {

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
      ReadSuiteSettings(batch.settingsFile.empty() ? SuiteFolder() / "Zintova.dat"
                                                   : std::filesystem::path(batch.settingsFile),
                        suite);
    } catch (const std::exception& e) {
      settingsError = e.what();
    }
    connection = std::make_unique<Connection>(ResolveConnection(batch));
    connection->Open();
  } catch (const std::exception& e) {
    if (!settingsError.empty()) std::fprintf(err, "avgcost-batch: %s\n", settingsError.c_str());
    std::fprintf(err, "avgcost-batch: %s\n", e.what());
    return kExitRunFailed;
  }

  TerminalObserver observer(out, err, isatty(fileno(err)) != 0);
  observer.OnOutputGone([] { stop_signals::Request(); });
  if (!settingsError.empty()) {
    // The repair of a killed run needs only the database: it is done
    // whatever the settings say.
    try {
      StatementRunner runner(*connection);
      RestoreAbandonedTriggers(runner, observer);
    } catch (const std::exception& e) {
      std::fprintf(err, "avgcost-batch: %s\n", e.what());
    }
    std::fprintf(err, "avgcost-batch: %s\n", settingsError.c_str());
    return kExitRunFailed;
  }

  ResetRun run(*connection, observer, suite.costTax);
  ResetOptions options = ToResetOptions(batch, ModeFromAddProd(suite.addProd));
  struct Attached {
    explicit Attached(ResetRun& run) { stop_signals::Attach(run); }
    ~Attached() { stop_signals::Detach(); }
  } attached(run);

  RunSummary summary;
  try {
    summary = run.Run(options);
  } catch (const std::exception& e) {
    observer.ClearBar();
    std::fprintf(err, "avgcost-batch: the run failed: %s\n", e.what());
    if (run.TriggersLeftOff())
      std::fprintf(err,
                   "avgcost-batch: the seven stock triggers are still switched off; the next start of either "
                   "program, or the next run, switches them on again.\n");
    return kExitRunFailed;
  }
  observer.ClearBar();
  // An embedded database whose file went away took the run's work with it.
  const std::string& database = connection->Settings().database;
  std::error_code ec;
  if (IsEmbeddedDatabase(database) && !std::filesystem::exists(database, ec)) {
    std::fprintf(err, "avgcost-batch: the database file %s was removed while the run lasted; nothing it wrote "
                      "remains.\n", database.c_str());
    return kExitRunFailed;
  }
  if (summary.stopped()) {
    std::fprintf(err, "avgcost-batch: stopped on request after %zu of %zu products; triggers are active again.\n",
                 summary.productsDone, summary.products);
    return kExitStopped;
  }
  std::fprintf(err, "avgcost-batch: %zu products, %zu failed.\n", summary.products, summary.productsFailed);
  return summary.productsFailed ? kExitProductsFailed : kExitOk;
}

}  // namespace avgcost
