#include "cli/batch_main.h"

#include <unistd.h>

#include <filesystem>

#include "cli/batch_options.h"
#include "cli/batch_outputs.h"
#include "cli/held_back_lines.h"
#include "cli/idle_wait.h"
#include "cli/stop_signals.h"
#include "cli/terminal_observer.h"
#include "cli/terminal_texts.h"
#include "db/connection.h"
#include "db/connection_settings.h"
#include "db/database_file.h"
#include "db/db_error.h"
#include "db/schema_contract.h"
#include "db/statement_runner.h"
#include "engine/kept_report.h"
#include "engine/reset_run.h"
#include "engine/run_guard.h"
#include "engine/run_log_file.h"
#include "engine/run_session.h"
#include "engine/suite_schema.h"
#include "settings/suite_folder.h"
#include "settings/suite_settings.h"
#include "settings/printable_text.h"
#include "settings/text.h"

namespace avgcost {
namespace {

// The product errors a --quiet run that needs a look writes before it says
// how many more there are.
constexpr std::size_t kQuietErrorLines = 5;

// How a run ended: its exit status and the line that says so.
struct Ending {
  int status;
  std::string text;
};

// The whole text, however long (a failure may quote many statements).
std::string Format(const char* format, auto... args) {
  const int length = std::snprintf(nullptr, 0, format, args...);
  if (length <= 0) return {};
  std::string text(static_cast<std::size_t>(length), '\0');
  std::snprintf(text.data(), text.size() + 1, format, args...);
  return text;
}

// A text that may quote the database (an id, its message) or the command
// line, as the operator's terminal may show it: no control character
// passes, and a line break of its own begins an indented line, so nothing
// in it starts a line a script would take for the batch's.
std::string Shown(const std::string& text) { return PrintableText(text, "\n    "); }

void Tell(std::FILE* err, const std::string& text) { std::fprintf(err, "avgcost-batch: %s\n", Shown(text).c_str()); }

Ending EndingOf(const RunSummary& summary, const std::string& failure, int failureStatus,
                const std::string& triggersLeftOff, const std::string& database, bool preview,
                const TerminalTexts& texts) {
  if (!failure.empty()) {
    std::string text = Format(texts.Say("avgcost-batch: the run failed: %s\n"), Shown(failure).c_str());
    if (!triggersLeftOff.empty())
      text += Format(
          texts.Say("avgcost-batch: %s; the next start of either program, or the next run, switches them on again.\n"),
          Shown(triggersLeftOff).c_str());
    return {failureStatus, text};
  }
  // An embedded database whose file went away took the run's work with it.
  std::error_code ec;
  if (IsEmbeddedDatabase(database) && !std::filesystem::exists(database, ec))
    return {kExitRunFailed, Format(texts.Say("avgcost-batch: the database file %s was removed while the run lasted; "
                                             "nothing it wrote remains.\n"),
                                   Shown(database).c_str())};
  if (summary.stopped() && summary.products == 0)
    return {kExitStopped,
            texts.Say("avgcost-batch: stopped on request before the first product; triggers are active.\n")};
  if (summary.stopped())
    return {
        kExitStopped,
        Format(texts.Say("avgcost-batch: stopped on request after %zu of %zu products; triggers are active again.\n"),
               summary.productsDone, summary.products)};
  return {summary.productsFailed ? kExitProductsFailed : kExitOk,
          Format(texts.Say(preview ? "avgcost-batch: preview, nothing written: %zu products calculated, %zu failed.\n"
                                   : "avgcost-batch: %zu products, %zu failed.\n"),
                 summary.products, summary.productsFailed)};
}

// The run's error in the locale's words, where the batch has them.
std::string FailureText(const std::exception& error, const TerminalTexts& texts) {
  const auto* other = dynamic_cast<const NotTheSuitesDatabase*>(&error);
  if (!other) return error.what();
  std::string lacks;
  for (const SchemaLack& lack : other->Missing()) {
    const char* kind = lack.kind == SchemaLack::Kind::Table    ? "table %s"
                       : lack.kind == SchemaLack::Kind::Column ? "column %s"
                                                               : "trigger %s";
    lacks += (lacks.empty() ? "" : texts.Say(", ")) + Format(texts.Say(kind), lack.name.c_str());
  }
  return Format(texts.Say("this is not the suite's database (missing: %s); nothing was changed"), lacks.c_str());
}

// "30m", "2h", "90s": as the option was given, in its largest whole unit.
std::string FormatDuration(std::chrono::seconds span) {
  const long s = static_cast<long>(span.count());
  if (s != 0 && s % 3600 == 0) return std::to_string(s / 3600) + "h";
  if (s != 0 && s % 60 == 0) return std::to_string(s / 60) + "m";
  return std::to_string(s) + "s";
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

// The database the run works on, once the suite settings were read (their
// error is kept: the repair of a killed run needs only the database) and no
// output would land on anything the tool must not write over. Without one,
// `status` says how the batch ends.
std::unique_ptr<Connection> OpenForRun(const BatchOptions& batch, SuiteSettings& suite, std::string& settingsError,
                                       std::FILE* err, int& status) {
  std::unique_ptr<Connection> connection;
  auto failed = [&](const std::exception& e) {
    if (!settingsError.empty()) Tell(err, settingsError);
    Tell(err, e.what());
    status = FailureStatus(e);
    return nullptr;
  };
  try {
    try {
      ReadSuiteSettings(batch.settingsFile.empty() ? SuiteFolder() / contract::kSuiteSettingsFileName
                                                   : std::filesystem::path(batch.settingsFile),
                        suite);
    } catch (const std::exception& e) {
      settingsError = e.what();
    }
    // Settings read otherwise than written are said before the run.
    for (const std::string& note : suite.notes) Tell(err, note);
    if (const std::string note = AddProdNote(suite.addProd); !batch.mode && settingsError.empty() && !note.empty())
      Tell(err, note);
    connection = std::make_unique<Connection>(ResolveConnection(batch));
  } catch (const std::exception& e) {
    return failed(e);
  }
  if (std::string refused = RefusedOutputs(batch, connection->Settings().database); !refused.empty()) {
    Tell(err, refused);
    status = kExitUsage;
    return nullptr;
  }
  stop_signals::OpeningBegins();
  try {
    connection->Open();
  } catch (const std::exception& e) {
    if (stop_signals::Requested()) {  // the stop came first: it is how the program ends
      std::fputs(stop_signals::kStoppedBeforeRunLine, err);
      status = kExitStopped;
      return nullptr;
    }
    return failed(e);
  }
  return connection;
}

// The folder of the day's log files and the kept reports.
std::filesystem::path LogsFolderOf(const BatchOptions& batch) {
  return batch.logDir.empty() ? LogsFolder(SuiteFolder()) : std::filesystem::path(batch.logDir);
}

// The run on the open database, its outputs and its ending.
int RunOn(Connection& db, const BatchOptions& batch, const SuiteSettings& suite, const std::string& settingsError,
          std::FILE* out, HeldBackLines& said) {
  std::FILE* err = said.Stream();
  // With the report or the trace on standard output the information log
  // goes only to the log file.
  const bool csvToOut = batch.reportFile == "-" || batch.traceFile == "-";
  if (stop_signals::Requested()) {
    std::fputs(stop_signals::kStoppedBeforeRunLine, err);
    return kExitStopped;
  }
  const TerminalTexts texts(ChineseMessages());
  TerminalObserver terminal(out, err, !batch.quiet && isatty(fileno(err)) != 0, texts);
  terminal.OnOutputGone([] { stop_signals::Request(); });
  terminal.SetStopQuery([] { return stop_signals::Requested(); });
  terminal.ShowPageCache(batch.verbose);
  terminal.SetPreview(batch.preview);
  // The day's log says how long the last run's closing steps took.
  terminal.SetClosingSeconds(LastClosingSeconds(LogsFolderOf(batch)).value_or(0));
  if (csvToOut || batch.quiet) terminal.DropInfoLines();
  // A quiet run that needs a look says it in a few lines; the day's log
  // file has every product's error.
  if (batch.quiet) terminal.LimitErrorLines(kQuietErrorLines);
  if (!settingsError.empty()) {
    // The repair of a killed run needs only the database: it is done
    // whatever the settings say.
    try {
      StatementRunner runner(db);
      RestoreAbandonedTriggers(runner, terminal);
    } catch (const std::exception& e) {
      Tell(err, e.what());
    }
    Tell(err, settingsError);
    return kExitRunFailed;
  }

  if (batch.waitIdle) {
    const IdleWait wait = WaitUntilIdle(db, *batch.waitIdle, err, texts, [] { return stop_signals::Requested(); });
    if (wait.end == IdleWaitEnd::Stopped) {
      std::fputs(stop_signals::kStoppedBeforeRunLine, err);
      return kExitStopped;
    }
    if (wait.end == IdleWaitEnd::TimedOut) {
      std::fputs(Format(texts.Say("avgcost-batch: %zu other programs were still attached after waiting %s: %s; "
                                  "nothing was changed.\n"),
                        wait.last.others.size(), FormatDuration(*batch.waitIdle).c_str(), wait.last.Names().c_str())
                     .c_str(),
                 err);
      return kExitTryLater;
    }
  }

  ResetOptions options = ToResetOptions(batch, ModeFromAddProd(suite.addProd));
  RunSession session({"avgcost-batch",
                      LogsFolderOf(batch),
                      options,
                      db.Settings().database,
                      batch.logKeepDays.value_or(LogKeepDaysFromEnvironment()),
                      batch.logFile,
                      {&terminal}});
  if (const RunLogFile* logFile = session.LogFile(); logFile && !logFile->Error().empty()) {
    Tell(err, logFile->Error());
    said.NeedsALook();
  }
  ResetRun run(db, session.Observer(), suite.costTax);
  struct Attached {
    explicit Attached(ResetRun& run) { stop_signals::Attach(run); }
    ~Attached() { stop_signals::Detach(); }
  } attached(run);

  RunSummary summary;
  std::string failure, failureShown;
  int failureStatus = kExitRunFailed;
  try {
    summary = run.Run(options);
  } catch (const std::exception& e) {
    failure = e.what();
    failureShown = FailureText(e, texts);
    failureStatus = FailureStatus(e);
    session.Failed(failure);
  }
  if (const std::string none = session.NothingSelected(summary, failure); !none.empty()) {
    terminal.ClearBar();
    if (texts.Chinese())
      std::fputs(Format(texts.Say("avgcost-batch: no product matched the product id \"%s\": nothing was reset\n"),
                        Shown(std::string(Trim(options.productId))).c_str())
                     .c_str(),
                 err);
    else
      Tell(err, none);
  }
  terminal.ClearBar();
  const std::string& database = db.Settings().database;
  Ending ending =
      EndingOf(summary, failureShown, failureStatus, run.TriggersLeftOffText(), database, options.preview, texts);
  // Other programs' sales during the run did not move their stock: the run
  // ends with that line, and is no clean run.
  ending.text = terminal.OthersWroteText() + ending.text;
  if (terminal.OthersWroteRows() && ending.status == kExitOk) ending.status = kExitProductsFailed;
  // Other programs attached during the run are named however quiet it is.
  if (terminal.SawOthersAttached()) said.NeedsALook();
  // The products a run walked are reported however it ended; an output
  // that fails is said, and leaves the run's status alone unless its
  // reader went away.
  bool notWritten = false;
  if (session.LoopReached() &&
      !WriteOutputs(batch, database, session.Report(), session.Trace(), out, err, &notWritten) &&
      ending.status != kExitRunFailed && ending.status != kExitTryLater)
    ending.status = kExitStopped;
  if (notWritten) said.NeedsALook();
  // Beside the day's log file, the run's report is kept with its details.
  const std::filesystem::path databaseFile = LocalDatabaseFile(database);
  if (const auto kept = session.Keep(KeptRunEnding(failure.empty() ? std::optional(summary) : std::nullopt, failure),
                                     databaseFile.empty() ? KeptFiles{} : KeptFiles{databaseFile});
      kept && !kept->error.empty()) {
    std::fputs(Format(texts.Say("avgcost-batch: the report was not kept: %s\n"), Shown(kept->error).c_str()).c_str(), err);
    said.NeedsALook();
  }
  if (const std::size_t more = terminal.ErrorLinesLeftOut(); more > 0)
    std::fputs(Format(texts.Say(batch.logFile ? "avgcost-batch: %zu more failed products; the day's log file names "
                                                "each with its cause\n"
                                              : "avgcost-batch: %zu more failed products; run without --quiet, or "
                                                "with --log-file, to see each with its cause\n"),
                      more)
                   .c_str(),
               err);
  std::fputs(ending.text.c_str(), err);
  if (const RunLogFile* logFile = session.LogFile(); logFile && !logFile->WriteError().empty()) {
    Tell(err, logFile->WriteError());
    said.NeedsALook();
  }
  return ending.status;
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
  int status = kExitOk;
  HeldBackLines said(batch.quiet, err);
  if (std::unique_ptr<Connection> connection = OpenForRun(batch, suite, settingsError, said.Stream(), status))
    status = RunOn(*connection, batch, suite, settingsError, out, said);
  said.Release(status);
  return status;
}

}  // namespace avgcost
