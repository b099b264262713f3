#include "cli/batch_main.h"

#include <unistd.h>

#include <atomic>
#include <csignal>

#include "cli/batch_options.h"
#include "cli/terminal_observer.h"
#include "db/connection.h"
#include "db/connection_settings.h"
#include "db/db_error.h"
#include "engine/reset_run.h"
#include "settings/suite_folder.h"
#include "settings/suite_settings.h"

namespace avgcost {
namespace {

std::atomic<ResetRun*> g_run{nullptr};
std::atomic<bool> g_stop{false};

extern "C" void OnStopSignal(int) {
  g_stop.store(true);
  if (ResetRun* run = g_run.load()) run->RequestStop();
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
  std::unique_ptr<Connection> connection;
  try {
    ReadSuiteSettings(batch.settingsFile.empty() ? SuiteFolder() / "Zintova.dat" : std::filesystem::path(batch.settingsFile), suite);
    connection = std::make_unique<Connection>(ResolveConnection(batch));
    connection->Open();
  } catch (const std::exception& e) {
    std::fprintf(err, "avgcost-batch: %s\n", e.what());
    return kExitRunFailed;
  }

  TerminalObserver observer(out, err, isatty(fileno(err)) != 0);
  ResetRun run(*connection, observer, suite.costTax);
  ResetOptions options = ToResetOptions(batch, ModeFromAddProd(suite.addProd));

  g_stop.store(false);
  g_run.store(&run);
  struct sigaction action {}, oldInt{}, oldTerm{};
  action.sa_handler = OnStopSignal;
  sigemptyset(&action.sa_mask);
  sigaction(SIGINT, &action, &oldInt);
  sigaction(SIGTERM, &action, &oldTerm);
  struct Restore {
    struct sigaction *i, *t;
    ~Restore() {
      g_run.store(nullptr);
      sigaction(SIGINT, i, nullptr);
      sigaction(SIGTERM, t, nullptr);
    }
  } restore{&oldInt, &oldTerm};
  if (g_stop.load()) run.RequestStop();

  RunSummary summary;
  try {
    summary = run.Run(options);
  } catch (const std::exception& e) {
    observer.ClearBar();
    std::fprintf(err, "avgcost-batch: the run failed: %s\n", e.what());
    return kExitRunFailed;
  }
  observer.ClearBar();
  if (summary.stopped()) {
    std::fprintf(err, "avgcost-batch: stopped on request after %zu of %zu products; triggers are active again.\n",
                 summary.productsDone, summary.products);
    return kExitStopped;
  }
  std::fprintf(err, "avgcost-batch: %zu products, %zu failed.\n", summary.products, summary.productsFailed);
  return summary.productsFailed ? kExitProductsFailed : kExitOk;
}

}  // namespace avgcost
