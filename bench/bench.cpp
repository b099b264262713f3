// avgcost-bench: what a full reset costs on one database, against the two
// floors it cannot beat: reading every product's ledger, and committing each
// of its writes.
//
// The floors are measured on a copy, the full run on the database itself.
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
#include <sstream>
#include <string>

#include "db/connection.h"
#include "db/maintenance.h"
#include "db/result_set.h"
#include "db/statement_runner.h"
#include "engine/movement_ledger.h"
#include "engine/product_selection.h"
#include "engine/reset_run.h"

namespace {

using namespace avgcost;
using Figures = std::map<std::string, double>;
using Clock = std::chrono::steady_clock;

constexpr int kCommitSamples = 3000;

double Since(Clock::time_point start) { return std::chrono::duration<double>(Clock::now() - start).count(); }

ConnectionSettings At(const std::string& path) {
  ConnectionSettings settings;
  settings.database = path;
  return settings;
}

// The run makes sure of these two before it reads a ledger; the read floor
// reads with the same indexes.
void EnsureRunIndexes(Connection& connection) {
  StatementRunner runner(connection);
  if (IndexMissing(runner, "IDX_INSTORAGE_SUB1"))
    runner.Execute({"CREATE INDEX IDX_INSTORAGE_SUB1 ON INSTORAGE_SUB(MASTERBILLID, KEYINTIME, PROD_ID)"});
  if (IndexMissing(runner, "IDX_INSTORAGE_SUBIK"))
    runner.Execute({"CREATE INDEX IDX_INSTORAGE_SUBIK ON INSTORAGE_SUB (PROD_ID,KEYINTIME) "});
}

// Every stocked product's ledger loaded with the run's own statement and
// walked, and the run's hard commit between products; nothing written.
void ReadFloor(Connection& connection, Figures& figures) {
  const auto start = Clock::now();
  ResultSet products, ledger;
  ResetOptions all;
  all.specifiedDateOn = false;
  SelectProducts(connection, products, all, "");
  std::size_t count = 0, rows = 0;
  for (; !products.Eof(); products.Next()) {
    LoadLedger(connection, ledger, products.Text("PROD_ID"), "", 0, ResetMode::General);
    rows += ledger.RowCount();
    ++count;
    connection.Checkpoint();
  }
  figures["read_s"] = Since(start);
  figures["read_products"] = static_cast<double>(count);
  figures["read_rows"] = static_cast<double>(rows);
}

// Single-row updates, each committed on its own as the run's writes are.
void CommitFloor(Connection& connection, Figures& figures) {
  std::vector<std::string> ids;
  connection.Query(
      "SELECT FIRST 200 PROD_ID FROM PRODUCT ORDER BY PROD_ID", {}, [](const std::vector<std::string>&) {},
      [&](std::vector<Value>&& row) { ids.push_back(row[0].AsText()); });
  if (ids.empty()) throw std::runtime_error("The database has no product");
  const std::string update = "UPDATE PRODUCT SET AVG_COST = AVG_COST WHERE PROD_ID = :PROD_ID";
  connection.Execute(update, {{"PROD_ID", ids[0]}});  // prepared outside the timing
  const auto start = Clock::now();
  for (int i = 0; i < kCommitSamples; ++i) connection.Execute(update, {{"PROD_ID", ids[i % ids.size()]}});
  figures["commit_ms"] = Since(start) * 1000.0 / kCommitSamples;
}

class CountingObserver : public RunObserver {
 public:
  void InfoLine(const std::string&) override {}
  void ErrorLine(const std::string& line, const std::string& cause) override {
    if (errors++ == 0) std::fprintf(stderr, "first product error: %s (%s)\n", line.c_str(), cause.c_str());
  }
  void ProgressMax(std::size_t max) override { max_ = max; }
  void ProductEnded() override {
    if (max_ >= 10 && ++done_ % (max_ / 10) == 0) std::fprintf(stderr, "  full run: %zu of %zu products\n", done_, max_);
  }
  std::size_t errors = 0;

 private:
  std::size_t max_ = 0, done_ = 0;
};

// A full run as a scheduler starts it: all stocked products, history on.
void FullRun(Connection& connection, Figures& figures) {
  CountingObserver observer;
  ResetRun run(connection, observer, 0);
  ResetOptions options;
  options.specifiedDateOn = false;
  options.historyOn = true;
  options.mode = ResetMode::General;
  const ConnectionStats before = connection.Stats();
  const auto start = Clock::now();
  const RunSummary summary = run.Run(options);
  figures["run_s"] = Since(start);
  const ConnectionStats& after = connection.Stats();
  figures["run_products"] = static_cast<double>(summary.products);
  figures["run_failed"] = static_cast<double>(summary.productsFailed);
  figures["run_rows"] = static_cast<double>(summary.ledgerRows);
  figures["run_reads"] = static_cast<double>(after.reads - before.reads);
  figures["run_writes"] = static_cast<double>(after.writes - before.writes);
  figures["run_commits"] = static_cast<double>(after.commits - before.commits);
  figures["run_prepares"] = static_cast<double>(after.prepares - before.prepares);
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

int main(int argc, char** argv) {
  std::string database, figuresFile;
  CLI::App app{"Times a full reset (all stocked products, history on) on DATABASE, and the read and commit floors "
               "on a copy of it. DATABASE is changed by the run: use a demo database.\n"
               "Example: avgcost-bench /tmp/demo.fdb"};
  app.add_option("DATABASE", database, "An embedded database file, e.g. made by avgcost-demo")
      ->required()
      ->check(CLI::ExistingFile);
  app.add_option("--figures", figuresFile, "Also write the figures to this file, one 'name value' a line");
  CLI11_PARSE(app, argc, argv);

  try {
    const std::string copy = database + ".floors.fdb";
    std::filesystem::copy_file(database, copy, std::filesystem::copy_options::overwrite_existing);
    Figures figures = InChild(
        [&](Figures& f) {
          Connection connection(At(copy));
          EnsureRunIndexes(connection);
          ReadFloor(connection, f);
          CommitFloor(connection, f);
        },
        "floors_peak_mib");
    std::filesystem::remove(copy);
    for (auto& [key, value] :
         InChild([&](Figures& f) { Connection connection(At(database)); FullRun(connection, f); }, "run_peak_mib"))
      figures[key] = value;

    const double predicted = figures["read_s"] + figures["run_writes"] * figures["commit_ms"] / 1000.0;
    figures["predicted_s"] = predicted;
    figures["ratio"] = figures["run_s"] / predicted;
    figures["run_products_per_s"] = figures["run_products"] / figures["run_s"];
    figures["run_rows_per_s"] = figures["run_rows"] / figures["run_s"];

    std::printf("%s\n", database.c_str());
    std::printf("  read floor    %9.2f s  %6.0f products, %8.0f ledger rows\n", figures["read_s"],
                figures["read_products"], figures["read_rows"]);
    std::printf("  commit floor  %9.3f ms per committed single-row update (%d timed)\n", figures["commit_ms"],
                kCommitSamples);
    std::printf("  full run      %9.2f s  %6.0f products (%0.f failed), %8.0f ledger rows\n", figures["run_s"],
                figures["run_products"], figures["run_failed"], figures["run_rows"]);
    std::printf("                %9.1f products/s, %.0f ledger rows/s\n", figures["run_products_per_s"],
                figures["run_rows_per_s"]);
    std::printf("                %9.0f reads, %.0f writes (each committed), %.0f hard commits, peak %.0f MiB\n",
                figures["run_reads"], figures["run_writes"], figures["run_commits"], figures["run_peak_mib"]);
    std::printf("  predicted     %9.2f s  (read floor + writes x commit cost); full run / predicted = %.2f\n", predicted,
                figures["ratio"]);
    if (!figuresFile.empty()) {
      std::ofstream out(figuresFile);
      out << std::setprecision(17);
      for (const auto& [key, value] : figures) out << key << ' ' << value << '\n';
    }
    return figures["run_failed"] == 0 ? 0 : 1;
  } catch (const std::exception& e) {
    std::fprintf(stderr, "avgcost-bench: %s\n", e.what());
    return 2;
  }
}
