// Each run's report kept beside the day's log files: the names a day's runs
// get, the side file's details (never a password), reading the latest one
// back as it was written, and which old files go.
#include "engine/kept_report.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <sstream>

#include "settings/ini_file.h"
#include "support/temp_dir.h"

namespace avgcost {
namespace {

std::string Read(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

class KeptReportTest : public ::testing::Test {
 protected:
  KeptReportTest() {
    // Ids and messages as store staff and the database give them: a
    // formula-like id, a comma, a quote and a line break in a message.
    report.ProductFinished({"P1", 5.0, 6.0, 20, 3, ProductOutcome::Reset, ""});
    report.ProductFinished({"-X", std::nullopt, 2.5, 4, 1, ProductOutcome::Reset, ""});
    report.ProductFinished({"酒01", 7.0, 0, 0, 2, ProductOutcome::Failed, "lock conflict, \"PRODUCT\"\nrow 12"});
    report.ProductFinished({"E", std::nullopt, 0, 0, 0, ProductOutcome::EmptyLedger, ""});
    options.specifiedDateOn = false;
    options.preview = true;
  }

  KeptRunInfo Info(std::time_t at, const std::string& ended = "complete, 4 of 4 products walked, 1 failed") {
    KeptRunInfo info = StartKeptRun("avgcost-batch", options, "inet://sysdba:s3cret@localhost/var/db/store.fdb");
    info.startedAt = at;
    info.ended = ended;
    return info;
  }

  // A time whose local stamp is known: 2026-12-16 20:01:54.
  static std::time_t At(int hour, int minute, int second) {
    std::tm local{};
    local.tm_year = 2026 - 1900;
    local.tm_mon = 11;
    local.tm_mday = 16;
    local.tm_hour = hour;
    local.tm_min = minute;
    local.tm_sec = second;
    local.tm_isdst = -1;
    return std::mktime(&local);
  }

  void Age(const std::filesystem::path& file, int days) {
    std::filesystem::last_write_time(file,
                                     std::filesystem::file_time_type::clock::now() - std::chrono::hours(24 * days));
  }

  test::TempDir folder;
  std::filesystem::path logs = folder / "logs";
  CostReport report;
  ResetOptions options;
};

TEST_F(KeptReportTest, KeepsTheCsvAsProgramsReadItAndTheRunBesideIt) {
  const KeptReportFiles kept = KeepReport(logs, Info(At(20, 1, 54)), report, {}, 30);
  ASSERT_EQ(kept.error, "");
  EXPECT_EQ(kept.csv, logs / "avgcost-report-2026-12-16-200154.csv");
  EXPECT_EQ(kept.info, logs / "avgcost-report-2026-12-16-200154.ini");
  std::ostringstream csv;
  report.WriteCsv(csv);
  EXPECT_EQ(Read(kept.csv), csv.str());  // the CSV exactly as --report writes it

  const std::string side = Read(kept.info);
  EXPECT_EQ(side.find("s3cret"), std::string::npos) << side;
  EXPECT_EQ(side.find("sysdba"), std::string::npos) << side;
  const IniFile ini = IniFile::Parse(side);
  EXPECT_EQ(ini.Get("run", "started"), "2026-12-16 20:01:54");
  EXPECT_EQ(ini.Get("run", "program"), "avgcost-batch");
  EXPECT_EQ(ini.Get("run", "options"), DescribeOptions(options));
  EXPECT_EQ(ini.Get("run", "database"), "inet://localhost/var/db/store.fdb");
  EXPECT_EQ(ini.Get("run", "preview"), "1");
  EXPECT_EQ(ini.Get("run", "ended"), "complete, 4 of 4 products walked, 1 failed");
  EXPECT_EQ(ini.Get("run", "report"), "avgcost-report-2026-12-16-200154.csv");
}

TEST_F(KeptReportTest, RunsOfADayGetNamesInTheirOrderAndTheLatestIsFound) {
  EXPECT_EQ(LastKeptReport(logs), std::nullopt);  // no folder yet
  KeepReport(logs, Info(At(9, 0, 0)), report, {}, 30);
  const auto second = KeepReport(logs, Info(At(20, 1, 54)), report, {}, 30);
  // A second run in the same second, then a link where a third one's name
  // would be: the link is neither written through nor counted.
  const auto same = KeepReport(logs, Info(At(20, 1, 54)), report, {}, 30);
  EXPECT_EQ(same.csv.filename(), "avgcost-report-2026-12-16-200154-2.csv");
  EXPECT_EQ(LastKeptReport(logs), same.csv);
  std::filesystem::create_symlink(second.csv, logs / "avgcost-report-2026-12-16-200154-3.csv");
  const auto third = KeepReport(logs, Info(At(20, 1, 54)), report, {}, 30);
  EXPECT_EQ(third.csv.filename(), "avgcost-report-2026-12-16-200154-4.csv");
  EXPECT_EQ(LastKeptReport(logs), third.csv);

  // Sequences compare as numbers; other names in the folder are not reports.
  for (const char* name : {"avgcost-report-2026-12-16-200154-9.csv", "avgcost-report-2026-12-16-200154-10.csv",
                           "avgcost-report-2026-12-16-2001549.csv", "avgcost-report-2027-notes.csv",
                           "avgcost-report-2026-12-16-200154-01.csv"})
    std::ofstream(logs / name) << "x\n";
  EXPECT_EQ(LastKeptReport(logs), logs / "avgcost-report-2026-12-16-200154-10.csv");
}

TEST_F(KeptReportTest, AKeptReportReadsBackAsTheRunReportedIt) {
  const auto kept = KeepReport(logs, Info(At(20, 1, 54)), report, {}, 30);
  const LoadedReport loaded = LoadKeptReport(kept.csv);
  ASSERT_EQ(loaded.error, "");
  CostReport again;
  for (const ProductResult& p : loaded.products) again.ProductFinished(p);
  std::ostringstream before, after;
  report.WriteCsv(before);
  again.WriteCsv(after);
  EXPECT_EQ(after.str(), before.str());
  ASSERT_EQ(loaded.products.size(), 4u);
  EXPECT_EQ(again.Rows()[0].result.productId, "P1");
  EXPECT_EQ(again.Rows()[1].result.productId, "-X");  // the formula guard taken off
  EXPECT_EQ(again.Rows()[2].result.message, "lock conflict, \"PRODUCT\"\nrow 12");
  EXPECT_EQ(again.Rows()[1].result.oldAvg, std::nullopt);
  EXPECT_EQ(loaded.info.started, "2026-12-16 20:01:54");
  EXPECT_TRUE(loaded.info.preview);
  EXPECT_EQ(loaded.info.ended, "complete, 4 of 4 products walked, 1 failed");

  // Without its side file the rows still read; a missing CSV says so.
  std::filesystem::remove(kept.info);
  EXPECT_EQ(LoadKeptReport(kept.csv).products.size(), 4u);
  EXPECT_EQ(LoadKeptReport(kept.csv).info.started, "");
  EXPECT_NE(LoadKeptReport(logs / "avgcost-report-2000-01-01-000000.csv").error, "");
}

TEST_F(KeptReportTest, OldReportsGoAsOldLogsDoAndNothingElse) {
  std::filesystem::create_directories(logs / "elsewhere");
  struct Case {
    std::string name;
    bool removed;  // 40 days old, kept 30 days
  };
  const std::vector<Case> cases{{"avgcost-report-2026-01-01-080000.csv", true},
                                {"avgcost-report-2026-01-01-080000.ini", true},
                                {"avgcost-report-2026-01-01-080000-2.csv", true},
                                {"avgcost-reset-2026-01-01.log", false},  // the log's own rule, at its own opening
                                {"avgcost-report-2026-01-01.csv", false},
                                {"avgcost-report-2026-01-01-080000.csv.bak", false},
                                {"my-avgcost-report-2026-01-01-080000.csv", false}};
  auto seed = [&] {
    for (const Case& c : cases) {
      std::ofstream(logs / c.name) << "old\n";
      Age(logs / c.name, 40);
    }
    std::ofstream(logs / "elsewhere" / "theirs.csv") << "theirs\n";
    Age(logs / "elsewhere" / "theirs.csv", 90);
    std::filesystem::remove(logs / "avgcost-report-2026-01-02-080000.csv");
    std::filesystem::create_symlink(logs / "elsewhere" / "theirs.csv", logs / "avgcost-report-2026-01-02-080000.csv");
  };

  seed();
  KeepReport(logs, Info(At(20, 1, 54)), report, {}, 0);
  for (const Case& c : cases) EXPECT_TRUE(std::filesystem::exists(logs / c.name)) << c.name << " with 0 days";

  seed();
  const auto kept = KeepReport(logs, Info(At(20, 1, 54)), report, {}, 30);
  for (const Case& c : cases) EXPECT_EQ(std::filesystem::exists(logs / c.name), !c.removed) << c.name;
  EXPECT_TRUE(std::filesystem::exists(kept.csv));  // the new one, whatever its name's date
  EXPECT_TRUE(std::filesystem::is_symlink(logs / "avgcost-report-2026-01-02-080000.csv"));
  EXPECT_TRUE(std::filesystem::exists(logs / "elsewhere" / "theirs.csv"));
}

// The report is read by its header's names: a report kept by an earlier
// layout (columns in another order, some missing, one unknown) still
// loads; without a product or an outcome column nothing reads as a row.
TEST_F(KeptReportTest, AReportIsReadByItsHeaderNames) {
  const std::string earlier =
      "\xEF\xBB\xBFoutcome,product,new average,message,on-hand quantity,remark\r\n"
      "reset,P1,6,,20,x\r\n"
      "failed,'-X,0,\"lock conflict, \"\"PRODUCT\"\"\",0,y\r\n"
      "gone,P3,1,,1,z\r\n";
  const std::vector<ProductResult> products = ReadCostReportCsv(earlier);
  ASSERT_EQ(products.size(), 2u);
  EXPECT_EQ(products[0].productId, "P1");
  EXPECT_EQ(products[0].outcome, ProductOutcome::Reset);
  EXPECT_EQ(products[0].newAvg, 6);
  EXPECT_EQ(products[0].onHandQty, 20);
  EXPECT_EQ(products[0].oldAvg, std::nullopt);
  EXPECT_EQ(products[0].ledgerRows, 0u);
  EXPECT_EQ(products[1].productId, "-X");
  EXPECT_EQ(products[1].outcome, ProductOutcome::Failed);
  EXPECT_EQ(products[1].message, "lock conflict, \"PRODUCT\"");
  EXPECT_TRUE(ReadCostReportCsv("product,new average\r\nP1,6\r\n").empty());
}

// The side file counts the products as the report gives them.
TEST_F(KeptReportTest, TheSideFileCountsTheProducts) {
  const KeptReportFiles kept = KeepReport(logs, Info(At(20, 1, 54)), report, {}, 30);
  ASSERT_EQ(kept.error, "");
  const IniFile ini = IniFile::Parse(Read(kept.info));
  EXPECT_EQ(ini.Get("run", "reset"), "2");
  EXPECT_EQ(ini.Get("run", "failed"), "1");
  EXPECT_EQ(ini.Get("run", "empty ledger"), "1");
}

TEST_F(KeptReportTest, AReportThatCannotBeKeptSaysWhy) {
  std::filesystem::create_directories(logs);
  chmod(logs.c_str(), 0500);
  const bool rootIgnoresModes = access(logs.c_str(), W_OK) == 0;
  const auto kept = KeepReport(logs, Info(At(20, 1, 54)), report, {}, 30);
  chmod(logs.c_str(), 0700);
  if (!rootIgnoresModes) {
    EXPECT_NE(kept.error, "");
    EXPECT_FALSE(std::filesystem::exists(kept.csv));
  }
  // Nothing already under a report's name is written over, not even
  // through another name of the database's file: the next name is taken.
  const auto database = folder / "store.fdb";
  std::ofstream(database) << "db\n";
  std::filesystem::create_hard_link(database, logs / "avgcost-report-2026-12-16-200155.csv");
  const auto next = KeepReport(logs, Info(At(20, 1, 55)), report, {database}, 30);
  EXPECT_EQ(next.error, "");
  EXPECT_EQ(next.csv.filename(), "avgcost-report-2026-12-16-200155-2.csv");
  EXPECT_EQ(Read(database), "db\n");
}

TEST(KeptRunText, EndingsAndConnectionStrings) {
  RunSummary complete{.products = 5, .productsDone = 5, .productsFailed = 1};
  RunSummary stopped{.products = 5, .productsDone = 2, .end = RunEnd::Stopped};
  const std::vector<std::pair<std::string, std::string>> endings{
      {KeptRunEnding(complete, ""), "complete, 5 of 5 products walked, 1 failed"},
      {KeptRunEnding(stopped, ""), "stopped, 2 of 5 products walked, 0 failed"},
      {KeptRunEnding(std::nullopt, "lost the connection"), "failed: lost the connection"},
      {KeptRunEnding(complete, "the closing block failed"),
       "complete, 5 of 5 products walked, 1 failed; then failed: the closing block failed"},
      {KeptRunEnding(std::nullopt, ""), "ended before its product loop"},
  };
  for (const auto& [text, expected] : endings) EXPECT_EQ(text, expected);

  const std::vector<std::pair<std::string, std::string>> databases{
      {"/var/db/store.fdb", "/var/db/store.fdb"},
      {"localhost/3050:/var/db/store.fdb", "localhost/3050:/var/db/store.fdb"},
      {"inet://user:pw@host:3050/store", "inet://host:3050/store"},
      {"inet://user@host/store", "inet://host/store"},
      {"inet://host/var/a@b.fdb", "inet://host/var/a@b.fdb"},  // an '@' in the path is the path's
      {"xnet://store", "xnet://store"},
  };
  for (const auto& [given, shown] : databases) EXPECT_EQ(DatabaseWithoutCredentials(given), shown) << given;
}

}  // namespace
}  // namespace avgcost
