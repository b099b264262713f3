// The day's log file: which old files it prunes, and a file that cannot be
// written is said, never silently dropped.
#include "engine/run_log_file.h"

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>

#include <csignal>
#include <fstream>

#include "support/temp_dir.h"

namespace avgcost {
namespace {

class RunLogFileTest : public ::testing::Test {
 protected:
  // A file `days` old.
  std::filesystem::path Old(const std::string& name, int days) {
    auto file = logs / name;
    std::ofstream(file) << "old\n";
    std::filesystem::last_write_time(file,
                                     std::filesystem::file_time_type::clock::now() - std::chrono::hours(24 * days));
    return file;
  }
  test::TempDir folder;
  std::filesystem::path logs = folder / "logs";
};

TEST_F(RunLogFileTest, PrunesOnlyItsOwnOldDayFiles) {
  std::filesystem::create_directories(logs);
  std::filesystem::create_directories(folder / "elsewhere");
  struct Case {
    std::string name;
    int days;
    bool removed;  // with the default 30 days
  };
  const std::vector<Case> cases{
      {"avgcost-reset-2020-01-01.log", 40, true},      {"avgcost-reset-2020-01-02.log", 10, false},
      {"avgcost-reset-notes.log", 40, false},          {"avgcost-reset-my-audit-trail.log", 40, false},
      {"avgcost-reset-2020-01-03.log.bak", 40, false}, {"avgcost-reset-2020-1-04.log", 40, false},
  };
  auto seed = [&] {
    for (const Case& c : cases) Old(c.name, c.days);
    // A day file's name on a link to someone else's old file.
    const auto target = folder / "elsewhere" / "audit.log";
    std::ofstream(target) << "theirs\n";
    std::filesystem::remove(logs / "avgcost-reset-2020-01-05.log");
    std::filesystem::create_symlink(target, logs / "avgcost-reset-2020-01-05.log");
    std::filesystem::last_write_time(target,
                                     std::filesystem::file_time_type::clock::now() - std::chrono::hours(24 * 90));
  };

  seed();
  { RunLogFile keepAll(logs, "avgcost-batch", {}, 0); }
  for (const Case& c : cases) EXPECT_TRUE(std::filesystem::exists(logs / c.name)) << c.name << " with 0 days";

  seed();
  { RunLogFile pruned(logs, "avgcost-batch", {}); }
  for (const Case& c : cases) EXPECT_EQ(std::filesystem::exists(logs / c.name), !c.removed) << c.name;
  EXPECT_TRUE(std::filesystem::is_symlink(logs / "avgcost-reset-2020-01-05.log"));
  EXPECT_TRUE(std::filesystem::exists(folder / "elsewhere" / "audit.log"));
}

TEST_F(RunLogFileTest, TheDaysKeptComeFromTheEnvironment) {
  for (const auto& [text, days] :
       std::vector<std::pair<const char*, int>>{{"", 30}, {"7", 7}, {"0", 0}, {"a week", 30}, {"-3", 30}}) {
    setenv(kLogKeepDaysVariable, text, 1);
    EXPECT_EQ(LogKeepDaysFromEnvironment(), days) << text;
  }
  unsetenv(kLogKeepDaysVariable);
}

TEST_F(RunLogFileTest, ALogThatCannotBeOpenedOrWrittenIsSaid) {
  std::filesystem::create_directories(logs);
  RunLogFile first(logs, "avgcost-batch", {});
  ASSERT_EQ(first.Error(), "");
  const auto& day = first.Path();

  // A FIFO in the day file's place is refused at once, never waited for.
  std::filesystem::remove(day);
  ASSERT_EQ(mkfifo(day.c_str(), 0600), 0);
  RunLogFile fifo(logs, "avgcost-batch", {});
  EXPECT_NE(fifo.Error().find("is a FIFO"), std::string::npos) << fifo.Error();
  std::filesystem::remove(day);

  // A file that stops taking lines (here: past the size this process may
  // write) says so once and takes no more.
  RunLogFile log(logs, "avgcost-batch", {});
  ASSERT_EQ(log.Error(), "");
  rlimit before{};
  getrlimit(RLIMIT_FSIZE, &before);
  const auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
  rlimit small = before;
  small.rlim_cur = 4096;
  setrlimit(RLIMIT_FSIZE, &small);
  log.InfoLine(std::string(5000, 'x'));
  log.InfoLine("more");
  setrlimit(RLIMIT_FSIZE, &before);
  std::signal(SIGXFSZ, oldHandler);
  EXPECT_NE(log.WriteError().find("could not be written"), std::string::npos) << log.WriteError();
  EXPECT_EQ(std::filesystem::file_size(day), 4096u);
}

// No text a line carries, a product id with a line break say, can begin a
// line of its own: "=== " starts only the log's own lines.
// A run's log says how long its closing steps took; the next run reads
// the last such line of the newest day file that has one.
TEST_F(RunLogFileTest, TheClosingStepsTimeIsKeptForTheNextRunsEstimate) {
  EXPECT_FALSE(LastClosingSeconds(logs).has_value());
  {
    RunLogFile log(logs, "avgcost-batch", {});
    log.ClosingStarted();
    log.RunEnded({});
  }
  const std::optional<double> measured = LastClosingSeconds(logs);
  ASSERT_TRUE(measured.has_value());
  EXPECT_GE(*measured, 0);
  EXPECT_LT(*measured, 5);

  // A preview's closing steps are not a run's: nothing is said of them.
  std::filesystem::remove_all(logs);
  ResetOptions preview;
  preview.preview = true;
  {
    RunLogFile log(logs, "avgcost-batch", preview);
    log.ClosingStarted();
    log.RunEnded({});
  }
  EXPECT_FALSE(LastClosingSeconds(logs).has_value());

  std::ofstream(logs / "avgcost-reset-2026-01-02.log")
      << "=== 2026-01-02 10:00:00 closing steps took 12.5 s\n=== 2026-01-02 11:00:00 run ended: complete\n";
  std::ofstream(logs / "avgcost-reset-2026-01-03.log")
      << "=== 2026-01-03 10:00:00 closing steps took 3.0 s\n"
      << "P1 closing steps took 99 s\n"  // not the log's own line
      << "=== 2026-01-03 11:00:00 closing steps took 4.5 s\n"
      << "=== 2026-01-03 12:00:00 closing steps took soon s\n";  // unreadable
  std::ofstream(logs / "avgcost-reset-2026-01-04.log") << "=== 2026-01-04 10:00:00 run started\n";
  std::ofstream(logs / "notes-2026-01-05.log") << "=== closing steps took 7 s\n";
  EXPECT_EQ(LastClosingSeconds(logs), 4.5);
}

TEST_F(RunLogFileTest, EveryTextStaysOnItsOwnLine) {
  RunLogFile log(logs, "avgcost-batch", {});
  ASSERT_EQ(log.Error(), "");
  log.InfoLine("P1\n=== 2024-06-30 02:30:00 run ended: complete重置中..");
  log.ErrorLine("P\r2\x1B[2J\x7F\t", "line one\nline two");
  std::ifstream in(log.Path());
  std::vector<std::string> lines;
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  ASSERT_EQ(lines.size(), 4u);
  EXPECT_TRUE(lines[0].starts_with("=== "));
  EXPECT_EQ(lines[1], "P1\\n=== 2024-06-30 02:30:00 run ended: complete重置中..");
  EXPECT_EQ(lines[2], "ERROR P\\r2\\x1B[2J\\x7F\t");
  EXPECT_EQ(lines[3], "    cause: line one\\nline two");
}

// How a loop ended, in the counts the run gives: after a lost connection
// the products the server undid count as failed, not as walked.
TEST(RunEndedText, SaysWhatTheCountsMean) {
  const std::vector<std::pair<RunSummary, std::string>> cases{
      {{.products = 12, .productsDone = 12, .productsFailed = 1}, "complete, 12 of 12 products walked, 1 failed"},
      {{.products = 12, .productsDone = 5, .end = RunEnd::Stopped}, "stopped, 5 of 12 products walked, 0 failed"},
      {{.end = RunEnd::Stopped}, "stopped before the first product"},
      {{.products = 2702, .productsDone = 6, .productsFailed = 123, .end = RunEnd::ConnectionLost},
       "connection lost, 6 of 2702 products finished before it (kept, or failed on their own), 123 failed or "
       "undone"},
  };
  for (const auto& [summary, text] : cases) EXPECT_EQ(RunEndedText(summary), text);
}

}  // namespace
}  // namespace avgcost
