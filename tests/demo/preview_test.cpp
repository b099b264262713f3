// A preview changes nothing and reports what the real run then does, on a
// demo database with every write kind of a run: additional costs, the
// standard cost basis, the history.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "db/connection.h"
#include "demo/demo_database.h"
#include "engine/cost_report.h"
#include "engine/observer_fan.h"
#include "engine/reset_run.h"
#include "support/recording_observer.h"
#include "support/temp_dir.h"
#include "support/test_database.h"

namespace avgcost::demo {
namespace {

using test::AllRows;
using test::EmbeddedSettings;

// Every row of every table of the database (and the triggers' states and
// the indexes), as sorted text: two dumps are equal when nothing changed.
std::string Dump(const std::string& path) {
  Connection c(EmbeddedSettings(path));
  std::vector<std::string> lines;
  for (const auto& table : AllRows(c,
                                   "SELECT TRIM(RDB$RELATION_NAME) FROM RDB$RELATIONS "
                                   "WHERE RDB$SYSTEM_FLAG = 0 AND RDB$VIEW_BLR IS NULL ORDER BY 1")) {
    const std::string name = table[0].AsText().Bytes();
    lines.push_back("table " + name);
    for (const auto& row : AllRows(c, "SELECT * FROM " + name)) {
      std::string line = name + ":";
      for (const Value& v : row) line += (v.IsNull() ? std::string("<null>") : v.AsText().Bytes()) + "|";
      lines.push_back(line);
    }
  }
  for (const auto& row : AllRows(c,
                                 "SELECT TRIM(RDB$TRIGGER_NAME), RDB$TRIGGER_INACTIVE FROM RDB$TRIGGERS "
                                 "WHERE COALESCE(RDB$SYSTEM_FLAG, 0) = 0"))
    lines.push_back("trigger " + row[0].AsText().Bytes() + " " + (row[1].IsNull() ? "" : row[1].AsText().Bytes()));
  for (const auto& row :
       AllRows(c, "SELECT TRIM(RDB$INDEX_NAME) FROM RDB$INDICES WHERE COALESCE(RDB$SYSTEM_FLAG, 0) = 0"))
    lines.push_back("index " + row[0].AsText().Bytes());
  std::sort(lines.begin(), lines.end());
  std::string dump;
  for (const auto& line : lines) dump += line + "\n";
  return dump;
}

struct Outcome {
  std::string csv;
  test::RecordingObserver log;
};

Outcome Reset(const std::string& path, bool preview, ResetMode mode, int costTax) {
  Connection connection(EmbeddedSettings(path));
  Outcome outcome;
  CostReport report;
  ObserverFan fan({&outcome.log, &report});
  ResetRun run(connection, fan, costTax, [] { return CalendarDate{2026, 12, 1}; });
  ResetOptions options;
  options.specifiedDateOn = false;
  options.historyOn = true;
  options.mode = mode;
  options.preview = preview;
  run.Run(options);
  std::ostringstream csv;
  report.WriteCsv(csv);
  outcome.csv = csv.str();
  return outcome;
}

class PreviewTest : public ::testing::TestWithParam<std::pair<ResetMode, int>> {};

TEST_P(PreviewTest, WritesNothingAndReportsWhatTheRunThenDoes) {
  const auto [mode, costTax] = GetParam();
  test::TempDir dir;
  const std::string path = (dir.Path() / "demo.fdb").string();
  DemoOptions options;
  options.products = 30;
  options.days = 60;
  CreateDemoDatabase(path, options);

  // Twice: on a database that never had a reset (no work table yet), and
  // after a real run.
  for (int round = 0; round < 2; ++round) {
    SCOPED_TRACE(round);
    const std::string before = Dump(path);
    Outcome preview = Reset(path, true, mode, costTax);
    EXPECT_EQ(Dump(path), before) << "a preview changed the database";
    EXPECT_EQ(preview.log.info.front(), "預覽：只計算，不寫入任何資料 (preview: nothing will be written)");
    EXPECT_EQ(preview.log.info.back(), "預覽結束：未寫入任何資料 (preview ended: nothing was written)");
    EXPECT_TRUE(preview.log.errors.empty()) << preview.log.causes.front();

    Outcome real = Reset(path, false, mode, costTax);
    if (round == 0) {
      EXPECT_NE(Dump(path), before);
    }
    EXPECT_EQ(preview.csv, real.csv) << "the preview's figures differ from the run's";
    EXPECT_GT(std::count(real.csv.begin(), real.csv.end(), '\n'), 20);
  }
}

INSTANTIATE_TEST_SUITE_P(ModesAndBases, PreviewTest,
                         ::testing::Values(std::pair{ResetMode::General, 0}, std::pair{ResetMode::AddCost, 1}));

}  // namespace
}  // namespace avgcost::demo
