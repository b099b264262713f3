// avgcost-bench: what a full reset costs on one database against the floor
// it cannot beat, reading every product's ledger: a preview of the database
// as it came, a full run, the same run again on its unchanged result, and a
// preview of that; time, pages written, bytes written and peak memory.
//
// The floor is measured on a copy, the runs on the database itself.
// Each phase runs in a child process of its own, so the peak memory of the
// full run is its own; the parent never touches the database library.
#include <CLI/CLI.hpp>

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iomanip>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <thread>

#include "bench/till.h"
#include "db/connection.h"
#include "db/maintenance.h"
#include "db/result_set.h"
#include "db/schema_contract.h"
#include "db/statement_runner.h"
#include "engine/movement_ledger.h"
#include "engine/product_selection.h"
#include "engine/reset_run.h"

namespace {

using namespace avgcost;
using Figures = std::map<std::string, double>;
using Clock = std::chrono::steady_clock;

double Since(Clock::time_point start) { return std::chrono::duration<double>(Clock::now() - start).count(); }

// Embedded, or through `server` ("host/port") as SYSDBA with the password
// held in `passwordFile`.
struct Route {
  std::string server, passwordFile;
};
Route route;

ConnectionSettings At(const std::string& path) {
  ConnectionSettings settings;
  settings.database = path;
  if (route.server.empty()) return settings;
  settings.database = route.server + ":" + std::filesystem::absolute(path).string();
  settings.userName = "SYSDBA";
  std::ifstream in(route.passwordFile);
  std::string password;
  std::getline(in, password);
  if (password.empty()) throw std::runtime_error("no password in " + route.passwordFile);
  settings.password = password;
  return settings;
}

// The run makes sure of these two before it reads a ledger; the read floor
// reads with the same indexes.
void EnsureRunIndexes(Connection& connection) {
  StatementRunner runner(connection);
  if (IndexMissing(runner, contract::kPurchaseBillIndex))
    runner.Execute({std::string("CREATE INDEX ") + contract::kPurchaseBillIndex +
                    " ON INSTORAGE_SUB(MASTERBILLID, KEYINTIME, PROD_ID)"});
  if (IndexMissing(runner, contract::kPurchaseProductIndex))
    runner.Execute(
        {std::string("CREATE INDEX ") + contract::kPurchaseProductIndex + " ON INSTORAGE_SUB (PROD_ID,KEYINTIME) "});
}

// Every stocked product's ledger loaded with the run's own statement and
// walked; nothing written.
void ReadFloor(Connection& connection, Figures& figures) {
  const auto start = Clock::now();
  ResultSet products, ledger;
  ResetOptions all;
  all.specifiedDateOn = false;
  connection.BeginWork();
  SelectProducts(connection, products, all, {});
  std::size_t count = 0, rows = 0;
  for (; !products.Eof(); products.Next()) {
    LoadLedger(connection, ledger, products.Text("PROD_ID"), {}, 0, ResetMode::General);
    rows += ledger.RowCount();
    ++count;
  }
  connection.CommitWork();
  figures["read_s"] = Since(start);
  figures["read_products"] = static_cast<double>(count);
  figures["read_rows"] = static_cast<double>(rows);
}

class CountingObserver : public RunObserver {
 public:
  void InfoLine(const std::string&) override {}
  void ErrorLine(const std::string& line, const std::string& cause) override {
    if (errors++ == 0) std::fprintf(stderr, "first product error: %s (%s)\n", line.c_str(), cause.c_str());
  }
  void ProgressMax(std::size_t max) override { max_ = max; }
  void ProductFinished(const ProductResult&) override {
    if (max_ >= 10 && ++done_ % (max_ / 10) == 0) std::fprintf(stderr, "  run: %zu of %zu products\n", done_, max_);
  }
  std::size_t errors = 0;

 private:
  std::size_t max_ = 0, done_ = 0;
};

// What the process has written to storage so far (/proc/self/io), and
// the pages the engine wrote to the database file since it opened it.
double WrittenBytes() {
  std::ifstream io("/proc/self/io");
  std::string key;
  double value = 0;
  while (io >> key >> value)
    if (key == "write_bytes:") return value;
  return 0;
}

double PageWrites(Connection& connection) {
  StatementRunner runner(connection);
  runner.Query({"SELECT MON$PAGE_WRITES FROM MON$IO_STATS WHERE MON$STAT_GROUP = 0"});
  const double pages = runner.FieldValue("MON$PAGE_WRITES");
  connection.Checkpoint();
  return pages;
}

// A full run as a scheduler starts it: all stocked products, history on;
// a preview of the same with `preview`.
// With a till beside it (`till`), as the run would take care of it, or
// (`ignoreTill`) as a run alone would not.
void FullRun(Connection& connection, Figures& figures, const std::string& prefix, bool preview, bool till = false,
             bool ignoreTill = false) {
  CountingObserver observer;
  ResetRun run(connection, observer, 0);
  std::unique_ptr<bench::Till> tillProgram;
  if (till) {
    tillProgram = std::make_unique<bench::Till>(connection.Settings());
    if (ignoreTill) run.IgnoreOtherPrograms();
    tillProgram->Start();
  }
  ResetOptions options;
  options.specifiedDateOn = false;
  options.historyOn = true;
  options.mode = ResetMode::General;
  options.preview = preview;
  const double writtenBefore = WrittenBytes();
  const ConnectionStats before = connection.Stats();
  const auto start = Clock::now();
  const RunSummary summary = run.Run(options);
  figures[prefix + "_s"] = Since(start);
  if (tillProgram) {
    const bench::TillFigures t = tillProgram->Stop();
    figures[prefix + "_till_cycles"] = static_cast<double>(t.cycles);
    figures[prefix + "_till_p99_ms"] = t.p99Ms;
    figures[prefix + "_till_max_ms"] = t.maxMs;
    figures[prefix + "_till_over_1s"] = static_cast<double>(t.over1s);
    figures[prefix + "_till_conflicts"] = static_cast<double>(t.conflicts);
    figures[prefix + "_till_errors"] = static_cast<double>(t.otherErrors);
  }
  const ConnectionStats& after = connection.Stats();
  figures[prefix + "_products"] = static_cast<double>(summary.products);
  figures[prefix + "_failed"] = static_cast<double>(summary.productsFailed);
  figures[prefix + "_rows"] = static_cast<double>(summary.ledgerRows);
  figures[prefix + "_reads"] = static_cast<double>(after.reads - before.reads);
  figures[prefix + "_writes"] = static_cast<double>(after.writes - before.writes);
  figures[prefix + "_commits"] = static_cast<double>(after.commits - before.commits);
  figures[prefix + "_page_writes"] = PageWrites(connection);
  // What the engine uses (through a server nothing is asked for).
  StatementRunner runner(connection);
  runner.Query({"SELECT MON$PAGE_SIZE, MON$PAGE_BUFFERS FROM MON$DATABASE"});
  figures[prefix + "_page_size"] = runner.FieldValue("MON$PAGE_SIZE");
  figures[prefix + "_cache_pages"] = runner.FieldValue("MON$PAGE_BUFFERS");
  connection.Checkpoint();
  figures[prefix + "_written_mb"] = (WrittenBytes() - writtenBefore) / 1e6;
}

// Runs `phase` in a child; its figures come back through a pipe, with its
// peak resident memory.
Figures InChild(const std::function<void(Figures&)>& phase, const char* peakKey) {
  int fds[2];
  if (pipe(fds) != 0) throw std::runtime_error("pipe failed");
  std::fflush(nullptr);
  const pid_t pid = fork();
  if (pid < 0) throw std::runtime_error("fork failed");
  if (pid == 0) {
    close(fds[0]);
    int status = 0;
    std::ostringstream out;
    out << std::setprecision(17);
    try {
      Figures figures;
      phase(figures);
      for (const auto& [key, value] : figures) out << key << ' ' << value << '\n';
    } catch (const std::exception& e) {
      std::fprintf(stderr, "avgcost-bench: %s\n", e.what());
      status = 1;
    }
    const std::string text = out.str();
    std::size_t written = 0;
    while (written < text.size()) {
      const ssize_t n = write(fds[1], text.data() + written, text.size() - written);
      if (n <= 0) break;
      written += static_cast<std::size_t>(n);
    }
    close(fds[1]);
    std::exit(status);
  }
  close(fds[1]);
  std::string text;
  char buffer[4096];
  for (ssize_t n; (n = read(fds[0], buffer, sizeof buffer)) > 0;) text.append(buffer, static_cast<std::size_t>(n));
  close(fds[0]);
  int status = 0;
  rusage usage{};
  wait4(pid, &status, 0, &usage);
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) throw std::runtime_error("a benchmark phase failed");
  Figures figures;
  std::istringstream in(text);
  std::string key;
  double value;
  while (in >> key >> value) figures[key] = value;
  figures[peakKey] = static_cast<double>(usage.ru_maxrss) / 1024.0;  // MiB
  return figures;
}

}  // namespace

int main(int argc, char** argv) try {
  std::string database, figuresFile;
  CLI::App app{
      "Times a full reset (all stocked products, history on) on DATABASE, and the read and commit floors "
      "on a copy of it. DATABASE is changed by the run: use a demo database.\n"
      "Example: avgcost-bench /tmp/demo.fdb"};
  app.add_option("DATABASE", database, "An embedded database file, e.g. made by avgcost-demo")
      ->required()
      ->check(CLI::ExistingFile);
  app.add_option("--figures", figuresFile, "Also write the figures to this file, one 'name value' a line");
  app.add_option("--server", route.server,
                 "Reach DATABASE through this Firebird server (host/port, e.g. 127.0.0.1/3058) instead of embedded");
  app.add_option("--password-file", route.passwordFile, "With --server: the file holding SYSDBA's password")
      ->check(CLI::ExistingFile);
  bool withTill = false;
  app.add_flag("--till", withTill,
               "Also run twice more, each on a copy of DATABASE as it came, with a till beside the run (a master "
               "update and a sales line every 200 ms): once as the run takes care of it (shared), once as a run "
               "alone would not (alone)");
  bool freshPreview = false;
  app.add_flag("--fresh-preview", freshPreview,
               "Also preview the database as it came, before the run makes its indexes (slow on a large database: "
               "each product reads every purchase line)");
  std::string burstsFile;
  app.add_option("--bursts-file", burstsFile,
                 "A file where a relay (bench/lan_relay.py) keeps the count of request bursts it passed on: each "
                 "phase's count per product becomes a figure");
  CLI11_PARSE(app, argc, argv);
  // The relay writes its count when a connection ends: give it a moment.
  auto bursts = [&] {
    double count = 0;
    if (burstsFile.empty()) return count;
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    std::ifstream(burstsFile) >> count;
    return count;
  };

  // The till's runs start from the database as it came, as the first run
  // does: a rerun would write next to nothing and hold no till back.
  const std::string pristine = database + ".pristine.fdb", tillCopy = database + ".till.fdb";
  if (withTill) std::filesystem::copy_file(database, pristine, std::filesystem::copy_options::overwrite_existing);
  const std::string copy = database + ".floors.fdb";
  std::filesystem::copy_file(database, copy, std::filesystem::copy_options::overwrite_existing);
  Figures figures = InChild(
      [&](Figures& f) {
        Connection connection(At(copy));
        EnsureRunIndexes(connection);
        ReadFloor(connection, f);
      },
      "read_peak_mib");
  std::filesystem::remove(copy);
  figures["file_mb"] = static_cast<double>(std::filesystem::file_size(database)) / 1e6;
  // On the database as it came: a preview, a run, the same run again on
  // its own result (which also collects the record versions the first run
  // left), once more (nothing left to collect), and a preview of that.
  const struct {
    const char* prefix;
    bool preview;
    bool till = false, ignoreTill = false;
  } phases[] = {{"fresh_preview", true}, {"run", false},         {"rerun", false},
                {"steady", false},       {"preview", true},      {"till_alone", false, true, true},
                {"till_shared", false, true, false}};
  for (const auto& phase : phases)
    if ((freshPreview || std::string(phase.prefix) != "fresh_preview") && (withTill || !phase.till)) {
      const double burstsBefore = bursts();
      if (phase.till) std::filesystem::copy_file(pristine, tillCopy, std::filesystem::copy_options::overwrite_existing);
      for (auto& [key, value] : InChild(
               [&](Figures& f) {
                 Connection connection(At(phase.till ? tillCopy : database));
                 FullRun(connection, f, phase.prefix, phase.preview, phase.till, phase.ignoreTill);
               },
               (std::string(phase.prefix) + "_peak_mib").c_str()))
        figures[key] = value;
      if (!burstsFile.empty())
        figures[std::string(phase.prefix) + "_bursts_per_product"] =
            (bursts() - burstsBefore) / figures["read_products"];
    }
  std::filesystem::remove(pristine);
  std::filesystem::remove(tillCopy);

  std::printf("%s (%.1f MB)\n", database.c_str(), figures["file_mb"]);
  std::printf("  read floor    %8.2f s  %6.0f products, %8.0f ledger rows, peak %.0f MiB\n", figures["read_s"],
              figures["read_products"], figures["read_rows"], figures["read_peak_mib"]);
  for (const auto& phase : phases) {
    const std::string p = phase.prefix;
    if (!figures.contains(p + "_s")) continue;
    auto at = [&](const std::string& key) { return figures[p + "_" + key]; };
    figures[p + "_rows_per_s"] = at("rows") / at("s");
    figures[p + "_per_read_floor"] = at("s") / figures["read_s"];
    figures[p + "_page_writes_mb"] = at("page_writes") * at("page_size") / 1e6;
    figures[p + "_per_file"] = figures[p + "_page_writes_mb"] / figures["file_mb"];
    std::printf("  %-13s %8.2f s  %8.0f ledger rows/s, x%.2f the read floor, %.0f failed, %.0f reads, %.0f writes\n",
                p.c_str(), at("s"), at("rows_per_s"), at("per_read_floor"), at("failed"), at("reads"), at("writes"));
    std::printf(
        "  %-13s %8.0f page writes (%.1f MB, x%.2f the file), process wrote %.1f MB, peak %.0f MiB, "
        "cache %.0f pages\n",
        "", at("page_writes"), at("page_writes_mb"), at("per_file"), at("written_mb"), at("peak_mib"),
        at("cache_pages"));
    if (figures.contains(p + "_till_cycles"))
      std::printf("  %-13s till: %.0f cycles, waits p99 %.0f ms, max %.0f ms, %.0f over 1 s, %.0f conflicts, %.0f other "
                  "errors, %.0f commits\n",
                  "", at("till_cycles"), at("till_p99_ms"), at("till_max_ms"), at("till_over_1s"), at("till_conflicts"),
                  at("till_errors"), at("commits"));
  }
  if (!figuresFile.empty()) {
    std::ofstream out(figuresFile);
    out << std::setprecision(17);
    for (const auto& [key, value] : figures) out << key << ' ' << value << '\n';
  }
  return figures["run_failed"] == 0 && figures["rerun_failed"] == 0 && figures["steady_failed"] == 0 ? 0 : 1;
} catch (const std::exception& e) {
  std::fprintf(stderr, "avgcost-bench: %s\n", e.what());
  return 2;
}
