// The batch front end end to end over an embedded database.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <sstream>

#include "child_process.h"
#include "cli/batch_main.h"
#include "db/schema_contract.h"
#include "engine/kept_report.h"
#include "support/store_history.h"
#include "support/test_files.h"

namespace avgcost {
namespace {

struct Outcome {
  int status;
  std::string out, err;
};

class BatchTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The terminal's language follows the locale: these tests read English.
    setenv("LC_ALL", "C.UTF-8", 1);
    std::ofstream(settings) << test::kSuiteSettingsXml;
    store.Product("P1", 10, 5);
    store.Product("P2", 0, 1);
    store.Purchase("P2", "2024/05/02", "240502-090000 001", 10, 12);
    db.Disconnect();  // the batch attaches on its own
  }
  void TearDown() override { unsetenv("LC_ALL"); }

  Outcome Batch(std::vector<std::string> args) {
    args.insert(args.begin(), {"--database", db.Path(), "--settings", settings.string()});
    return Raw(args);
  }
  static Outcome Raw(const std::vector<std::string>& args) {
    std::FILE* out = std::tmpfile();
    std::FILE* err = std::tmpfile();
    int status = RunBatch(args, out, err);
    return {status, Read(out), Read(err)};
  }
  static std::string Read(std::FILE* f) {
    std::rewind(f);
    std::string text;
    char buffer[4096];
    while (std::size_t n = std::fread(buffer, 1, sizeof buffer, f)) text.append(buffer, n);
    std::fclose(f);
    return text;
  }

  test::TestDatabase db;
  test::StoreHistory store{db};
  std::filesystem::path settings = db.Folder() / "Zintova.dat";
};

// The lines of the steps before the first product.
constexpr const char* kPreparation =
    "switching the stock triggers off\nstandard cost pre-pass\nselecting the products\n";

TEST_F(BatchTest, FullRunPrintsTheLogAndRecordsItself) {
  Outcome o = Batch({});
  EXPECT_EQ(o.status, 0) << o.err;
  EXPECT_EQ(
      o.out,
      std::string(kPreparation) +
          "P1重置中..\nP1重置OK..5\nP2重置中..\nP2重置OK..12\nSTEP6..ok\n成本重置完成...!\nSTEP7..ok\nSTEP8..ok\n");
  EXPECT_EQ(db.Text("SELECT COUNT(*) FROM CARRY_LIST"), "1");
}

TEST_F(BatchTest, OptionsReachTheRun) {
  Outcome o = Batch({"--since", "2024/05/01", "--mode", "addcost"});
  EXPECT_EQ(o.status, 0) << o.err;
  EXPECT_EQ(o.out, std::string(kPreparation) + "P2重置中..\nP2重置OK..12\nSTEP6..ok\n成本重置完成...!\n");
  o = Batch({"--product", "P1"});
  EXPECT_EQ(o.out.substr(0, o.out.find("STEP6")), std::string(kPreparation) + "P1重置中..\nP1重置OK..5\n");
}

TEST_F(BatchTest, FailingProductPrintsItsCauseAndExitsOne) {
  db.Exec("CREATE TABLE TEMP_DAYAVG (PROD_ID VARCHAR(20), CHG_DATE VARCHAR(10), AVG_COST DOUBLE PRECISION)");
  db.Exec("CREATE EXCEPTION NO_P2 'P2 refused'");
  db.Exec(
      "CREATE TRIGGER TEMP_DAYAVG_P2 FOR TEMP_DAYAVG BEFORE INSERT AS BEGIN "
      "IF (NEW.PROD_ID = 'P2') THEN EXCEPTION NO_P2; END");
  db.Disconnect();
  Outcome o = Batch({});
  EXPECT_EQ(o.status, 1);
  EXPECT_NE(o.err.find("P2.............進貨,2024/05/02,數量:10,金額:120\n    cause: "), std::string::npos) << o.err;
  EXPECT_NE(o.err.find("NO_P2"), std::string::npos);
}

// A stored id, or a database's message, holding terminal controls or a
// line feed prints as the day's log writes it: nothing colours the
// terminal and no line begins with what the id made up.
TEST_F(BatchTest, StoredTextPrintsWithItsControlsEscaped) {
  const std::string colour = "C\x1B[31m\x1B]0;t\x07", forged = "F\n成本重置完成...!";
  store.Product(colour, 1, 3);
  store.Product(forged, 1, 4);
  db.Exec("CREATE TABLE TEMP_DAYAVG (PROD_ID VARCHAR(20), CHG_DATE VARCHAR(10), AVG_COST DOUBLE PRECISION)");
  db.Exec("CREATE EXCEPTION NO_P2 'P2 refused\x1B[2J\nSTEP8..ok'");
  db.Exec(
      "CREATE TRIGGER TEMP_DAYAVG_P2 FOR TEMP_DAYAVG BEFORE INSERT AS BEGIN "
      "IF (NEW.PROD_ID = 'P2') THEN EXCEPTION NO_P2; END");
  db.Disconnect();
  const Outcome o = Batch({});
  EXPECT_EQ(o.status, 1) << o.err;
  EXPECT_NE(o.out.find("C\\x1B[31m\\x1B]0;t\\x07重置OK..3\n"), std::string::npos) << o.out;
  EXPECT_NE(o.out.find("F\\n成本重置完成...!重置OK..4\n"), std::string::npos) << o.out;
  EXPECT_NE(o.err.find("P2 refused\\x1B[2J"), std::string::npos) << o.err;
  for (const std::string* stream : {&o.out, &o.err}) {
    EXPECT_EQ(stream->find_first_of("\x1B\x07\r"), std::string::npos) << *stream;
    std::istringstream lines(*stream);
    for (std::string line; std::getline(lines, line);) {
      EXPECT_FALSE(line.starts_with("成本重置完成...!") && line != "成本重置完成...!") << line;
      if (stream == &o.err) EXPECT_FALSE(line.starts_with("STEP8")) << "a message's line taken for the log's: " << line;
    }
  }
}

// When no stock trigger can be switched on again, the closing failure names
// each, however long the database's reasons, and ends its line before the
// next message begins.
TEST_F(BatchTest, TheClosingFailureIsWholeHoweverLong) {
  db.Exec("CREATE EXCEPTION NOT_NOW 'switching triggers on is not allowed now: " + std::string(200, '.') + "'");
  db.Exec(
      "CREATE TRIGGER KEEP_STOCK_OFF BEFORE ALTER TRIGGER AS BEGIN "
      "IF (RDB$GET_CONTEXT('DDL_TRIGGER', 'SQL_TEXT') NOT CONTAINING 'INACTIVE') THEN EXCEPTION NOT_NOW; END");
  db.Disconnect();
  const Outcome o = Batch({});
  EXPECT_EQ(o.status, 2) << o.err;
  const std::size_t failed = o.err.find("avgcost-batch: the run failed: ");
  const std::size_t next = o.err.find("\navgcost-batch: ", failed);
  ASSERT_NE(failed, std::string::npos) << o.err;
  ASSERT_NE(next, std::string::npos) << o.err;
  ASSERT_GT(next - failed, 1023u) << "the reasons were not long enough to test";
  for (const char* trigger : contract::kStockTriggers)
    EXPECT_NE(o.err.substr(failed, next - failed).find(std::string(trigger) + ": "), std::string::npos) << trigger;
  EXPECT_TRUE(o.err.ends_with("the next start of either program, or the next run, switches them on again.\n")) << o.err;
}

// A database of another kind is refused as such before the run makes its
// guard's table, a preview included, in the locale's language.
TEST_F(BatchTest, ADatabaseOfAnotherKindIsRefusedAsSuch) {
  db.Exec("DROP TRIGGER SAL_SUBWTSTORY2");
  db.Exec("ALTER TABLE PRODUCT DROP STOCK_QTY");
  db.Disconnect();
  const std::pair<const char*, std::string> cases[] = {
      {"C.UTF-8",
       "avgcost-batch: the run failed: this is not the suite's database (missing: column PRODUCT.STOCK_QTY, trigger "
       "SAL_SUBWTSTORY2); nothing was changed\n"},
      {"zh_TW.UTF-8",
       "avgcost-batch：重置作業失敗：這不是本系統的資料庫（缺少：欄位 PRODUCT.STOCK_QTY、觸發程序 "
       "SAL_SUBWTSTORY2）；資料未做任何變更\n"}};
  for (const auto& [locale, said] : cases) {
    for (const bool preview : {false, true}) {
      SCOPED_TRACE(std::string(locale) + (preview ? " preview" : ""));
      setenv("LC_ALL", locale, 1);
      const Outcome o = Batch(preview ? std::vector<std::string>{"--preview"} : std::vector<std::string>{});
      EXPECT_EQ(o.status, 2);
      EXPECT_TRUE(o.err.ends_with(said)) << o.err;
      EXPECT_EQ(db.Text("SELECT COUNT(*) FROM RDB$RELATIONS WHERE RDB$RELATION_NAME IN ('AVGCOST_RUN_LOCK', "
                        "'TEMP_DAYAVG')"),
                "0");
      db.Disconnect();
    }
  }
}

// The lines on the terminal speak the locale's language, one per line: the
// steps, a failed product's cause led by its refused step and the
// database's own reason with the details apart, and the closing line.
TEST_F(BatchTest, TheTerminalSpeaksTheLocalesLanguage) {
  db.Exec("CREATE TABLE TEMP_DAYAVG (PROD_ID VARCHAR(20), CHG_DATE VARCHAR(10), AVG_COST DOUBLE PRECISION)");
  db.Exec("CREATE EXCEPTION P2_LOCKED '成本已由稽核鎖定'");
  db.Exec(
      "CREATE TRIGGER TEMP_DAYAVG_P2 FOR TEMP_DAYAVG BEFORE INSERT AS BEGIN "
      "IF (NEW.PROD_ID = 'P2') THEN EXCEPTION P2_LOCKED; END");
  db.Disconnect();
  struct LocaleCase {
    const char* locale;
    std::string firstLine, cause, details, closing;
  };
  const LocaleCase cases[] = {
      {"zh_TW.UTF-8", "停用庫存觸發程序...\n", "\n    原因：寫入每日平均成本被拒：成本已由稽核鎖定\n", "        詳細：",
       "avgcost-batch：共 2 件商品，失敗 1 件。\n"},
      {"C.UTF-8", "switching the stock triggers off\n",
       "\n    cause: The daily average's write was refused: 成本已由稽核鎖定\n",
       "        details: ", "avgcost-batch: 2 products, 1 failed.\n"},
  };
  for (const LocaleCase& c : cases) {
    SCOPED_TRACE(c.locale);
    setenv("LC_ALL", c.locale, 1);
    const Outcome o = Batch({});
    EXPECT_EQ(o.status, 1) << o.err;
    EXPECT_TRUE(o.out.starts_with(c.firstLine)) << o.out;
    EXPECT_EQ(o.out.find(" ("), std::string::npos) << "no line in both languages: " << o.out;
    const std::size_t cause = o.err.find(c.cause);
    EXPECT_NE(cause, std::string::npos) << o.err;
    EXPECT_EQ(o.err.find(c.details + "INSERT", cause), cause + c.cause.size()) << o.err;
    EXPECT_TRUE(o.err.ends_with(c.closing)) << o.err;
  }
}

TEST_F(BatchTest, UsageErrorsExit64) {
  for (auto args : std::vector<std::vector<std::string>>{{"--since", "2024/02/30"},
                                                         {"--stocktake", "2024-06-30"},
                                                         {"--since", "2024/6/3"},
                                                         {"--mode", "fast"},
                                                         {"--product", ""},
                                                         {"--product", "   "},
                                                         {"--changed"},
                                                         {"--changed", "--product", "P1"},
                                                         {"--product", "P\xF0\x9F\x8D\xBA"},
                                                         {"--product", "P\xFF\x1B[2J"},
                                                         {"--no-such-option"}}) {
    Outcome o = Batch(args);
    EXPECT_EQ(o.status, 64) << args[0];
    EXPECT_FALSE(o.err.empty());
    // An id with no Big5 form is not echoed: its bytes may be no text.
    EXPECT_EQ(o.err.find_first_of("\xF0\xFF\x1B"), std::string::npos) << o.err;
  }
  EXPECT_EQ(db.Text("SELECT COUNT(*) FROM CARRY_LIST"), "0") << "nothing ran";
  const Outcome help = Raw({"--help"});
  EXPECT_EQ(help.status, 0);
  EXPECT_NE(help.out.find("  75   try again later"), std::string::npos) << help.out;
  EXPECT_NE(Raw({"--version"}).out.find("avgcost-batch "), std::string::npos);
}

// A clean run says little: the page cache only when asked, and with
// --quiet nothing at all, so a nightly job mails nobody and its journal
// stays empty.
TEST_F(BatchTest, AQuietRunSaysNothing) {
  struct QuietCase {
    std::vector<std::string> args;
    bool logLines, pageCache;
  };
  const QuietCase cases[] = {{{}, true, false}, {{"--quiet"}, false, false}, {{"-v"}, true, true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.args.empty() ? "plain" : c.args[0]);
    const Outcome o = Batch(c.args);
    EXPECT_EQ(o.status, 0) << o.err;
    EXPECT_EQ(o.out.find("STEP8..ok") != std::string::npos, c.logLines) << o.out;
    EXPECT_EQ(o.err.find("page cache") != std::string::npos, c.pageCache) << o.err;
    if (!c.logLines) EXPECT_EQ(o.out + o.err, "");
  }
  EXPECT_EQ(Batch({"--quiet", "--verbose"}).status, 64);
}

// A quiet run that needs a look says so in a few lines: the first failed
// products with their causes, how many more there are, and its closing
// line.
TEST_F(BatchTest, AQuietRunThatNeedsALookWritesAShortSummary) {
  for (int i = 3; i <= 8; ++i) {
    const std::string id = "P" + std::to_string(i);
    store.Product(id, 0, 1);
    store.Purchase(id, "2024/05/02", "240502-09000" + std::to_string(i) + " 001", 10, 12);
  }
  db.Exec("CREATE TABLE TEMP_DAYAVG (PROD_ID VARCHAR(20), CHG_DATE VARCHAR(10), AVG_COST DOUBLE PRECISION)");
  db.Exec("CREATE EXCEPTION REFUSED 'refused'");
  db.Exec("CREATE TRIGGER TEMP_DAYAVG_NO FOR TEMP_DAYAVG BEFORE INSERT AS BEGIN EXCEPTION REFUSED; END");
  db.Disconnect();
  const Outcome o = Batch({"--quiet"});
  EXPECT_EQ(o.status, 1) << o.err;
  EXPECT_EQ(o.out, "");
  std::size_t causes = 0;
  for (std::size_t at = o.err.find("    cause: "); at != std::string::npos; at = o.err.find("    cause: ", at + 1))
    ++causes;
  EXPECT_EQ(causes, 5u) << o.err;
  EXPECT_NE(o.err.find("avgcost-batch: 2 more failed products; run without --quiet, or with --log-file"),
            std::string::npos)
      << o.err;
  EXPECT_TRUE(o.err.ends_with("avgcost-batch: 8 products, 7 failed.\n")) << o.err;
}

// The help fits a terminal of 80 columns and says what --preview writes.
TEST_F(BatchTest, TheHelpFitsEightyColumns) {
  const Outcome help = Raw({"--help"});
  ASSERT_EQ(help.status, 0);
  std::size_t at = 0, lines = 0;
  while (at < help.out.size()) {
    std::size_t end = help.out.find('\n', at);
    if (end == std::string::npos) end = help.out.size();
    EXPECT_LE(end - at, 80u) << help.out.substr(at, end - at);
    at = end + 1;
    ++lines;
  }
  EXPECT_GT(lines, 30u);
  for (const char* said : {"--preview", "write nothing", "--quiet", "--verbose", "2024/03/01"})
    EXPECT_NE(help.out.find(said), std::string::npos) << said;
  EXPECT_EQ(help.out.find("undone"), std::string::npos) << "the preview undoes nothing: it writes nothing";
}

TEST_F(BatchTest, SettingsAndConnectionFailuresExitTwo) {
  Outcome o = Raw({"--database", db.Path(), "--settings", (db.Folder() / "missing.dat").string()});
  EXPECT_EQ(o.status, 2);
  EXPECT_NE(o.err.find("missing.dat"), std::string::npos);

  o = Raw({"--database", (db.Folder() / "nowhere.fdb").string(), "--settings", settings.string()});
  EXPECT_EQ(o.status, 2);

  auto connections = db.Folder() / "connections.ini";
  std::ofstream(connections) << "[Lumvex]\nDatabase=" << db.Path() << "\nPassword=not-shown-anywhere\n";
  chmod(connections.c_str(), 0644);
  o = Raw({"--connections", connections.string(), "--settings", settings.string()});
  EXPECT_EQ(o.status, 2);
  EXPECT_NE(o.err.find("chmod 600"), std::string::npos);
  EXPECT_EQ(o.err.find("not-shown-anywhere"), std::string::npos);

  // A password written into the connection string is never echoed.
  o = Raw(
      {"--database", "inet://sysdba:not-shown-anywhere@127.0.0.1:3057/" + db.Path(), "--settings", settings.string()});
  EXPECT_EQ(o.status, 2);
  EXPECT_NE(o.err.find("inet://127.0.0.1:3057/"), std::string::npos) << o.err;
  EXPECT_EQ(o.err.find("not-shown-anywhere"), std::string::npos) << o.err;
}

TEST_F(BatchTest, ConnectionsFilesAreReadWithCare) {
  auto connections = db.Folder() / "connections.ini";
  auto run = [&] { return Raw({"--connections", connections.string(), "--settings", settings.string()}); };
  // A password in a section not in use is exposed all the same.
  std::ofstream(connections) << "[Lumvex]\nDatabase=" << db.Path() << "\n[Other]\nPassword=not-shown-anywhere\n";
  chmod(connections.c_str(), 0644);
  Outcome o = run();
  EXPECT_EQ(o.status, 2);
  EXPECT_NE(o.err.find("chmod 600"), std::string::npos) << o.err;
  EXPECT_EQ(o.err.find("not-shown-anywhere"), std::string::npos);

  // A relative Database is found beside the connections file, wherever the
  // program started.
  std::filesystem::remove(connections);
  std::ofstream(connections) << "[Lumvex]\nDatabase=" << std::filesystem::path(db.Path()).filename().string() << "\n";
  o = run();
  EXPECT_EQ(o.status, 0) << o.err;

  // Neither a FIFO nor an endless device is read.
  std::filesystem::remove(connections);
  ASSERT_EQ(mkfifo(connections.c_str(), 0600), 0);
  o = run();
  EXPECT_EQ(o.status, 2);
  EXPECT_NE(o.err.find("not a regular file"), std::string::npos) << o.err;
  std::filesystem::remove(connections);
  std::filesystem::create_symlink("/dev/zero", connections);
  o = run();
  EXPECT_EQ(o.status, 2);
}

TEST_F(BatchTest, ADatabasePathWithChineseCharactersOpens) {
  auto folder = db.Folder() / "門市資料";
  std::filesystem::create_directory(folder);
  auto path = folder / "庫存.fdb";
  std::filesystem::copy_file(db.Path(), path);
  // The program as started from a shell whose locale says nothing of UTF-8.
  setenv("LC_ALL", "C", 1);
  test::ChildProcess batch({AVGCOST_BATCH_EXE, "--database", path.string(), "--settings", settings.string()});
  EXPECT_EQ(batch.Wait(), 0) << batch.err;
  unsetenv("LC_ALL");
}

TEST_F(BatchTest, AProductIdLongerThanAnyStoredOneSelectsNothingAndSaysSo) {
  Outcome o = Batch({"--product", std::string(25, 'P')});
  EXPECT_EQ(o.status, 0) << o.err;
  // The run ends as complete, and says plainly that nothing was reset.
  const std::string none = "no product matched the product id \"" + std::string(25, 'P') + "\"";
  EXPECT_EQ(o.out.substr(0, o.out.find(none)),
            std::string(kPreparation) + "STEP6..ok\n成本重置完成...!\nSTEP7..ok\nSTEP8..ok\n");
  EXPECT_NE(o.err.find("avgcost-batch: " + none), std::string::npos) << o.err;
  o = Batch({"--product", "P1" + std::string(30, ' ')});  // blanks beyond the width are padding
  EXPECT_EQ(o.status, 0) << o.err;
  EXPECT_TRUE(o.out.starts_with(std::string(kPreparation) + "P1重置中..\n")) << o.out;
  EXPECT_EQ(o.out.find("no product matched"), std::string::npos) << o.out;
}

// Every output the command line names is looked at before the database
// opens; one that would land on the database, or on anything that is not a
// text file, is refused with nothing run.
TEST_F(BatchTest, OutputsThatWouldDestroyOrHangAreRefusedBeforeTheRun) {
  const std::string folder = db.Folder().Path().string();
  std::filesystem::create_hard_link(db.Path(), folder + "/linked.fdb");
  std::filesystem::copy_file(db.Path(), folder + "/copy.fdb");
  std::filesystem::create_directory(folder + "/reports");
  ASSERT_EQ(mkfifo((folder + "/fifo.csv").c_str(), 0600), 0);
  std::filesystem::create_symlink(folder + "/theirs.csv", folder + "/planted.csv");
  const auto size = std::filesystem::file_size(db.Path());
  const std::string local = "--database";
  struct Case {
    std::vector<std::string> args;
    const char* says;
  };
  for (const Case& c : std::vector<Case>{
           {{local, db.Path(), "--preview", "--report", db.Path()}, "is the database itself"},
           {{local, db.Path(), "--product", "P1", "--trace-csv", db.Path()}, "is the database itself"},
           {{local, db.Path(), "--report", folder + "/linked.fdb"}, "is the database itself"},
           {{local, "127.0.0.1/3057:" + db.Path(), "--report", db.Path()}, "is the database itself"},
           {{local, "localhost:" + db.Path(), "--report", db.Path()}, "is the database itself"},
           {{local, "inet://localhost:3057/" + db.Path(), "--report", db.Path()}, "is the database itself"},
           {{local, db.Path(), "--report", folder + "/copy.fdb"}, "this tool did not write"},
           // A server's alias or a host form not known as this machine: the
           // database is found out by what the file holds.
           {{local, "127.0.0.1/3057:storedb", "--report", folder + "/copy.fdb"}, "this tool did not write"},
           {{local, "0.0.0.0/3057:" + folder + "/copy.fdb", "--report", folder + "/copy.fdb"},
            "this tool did not write"},
           {{local, db.Path(), "--report", folder + "/reports"}, "is a folder"},
           {{local, db.Path(), "--report", folder + "/fifo.csv"}, "is a FIFO"},
           {{local, db.Path(), "--product", "P1", "--trace-csv", folder + "/fifo.csv"}, "is a FIFO"},
           {{local, db.Path(), "--report", "/dev/full"}, "is a device"},
           {{local, db.Path(), "--report", folder + "/planted.csv"}, "is a symbolic link"},
           {{local, db.Path(), "--report", folder + "/none/r.csv"}, "folder that does not exist"},
           {{local, db.Path(), "--product", "P1", "--report", "-", "--trace-csv", "-"}, "both go to standard output"},
       }) {
    std::vector<std::string> args = c.args;
    args.insert(args.end(), {"--settings", settings.string()});
    SCOPED_TRACE(args[1] + " " + args[args.size() - 3]);
    Outcome o = Raw(args);
    EXPECT_EQ(o.status, 64);
    EXPECT_NE(o.err.find(c.says), std::string::npos) << o.err;
    EXPECT_EQ(o.out, "");
  }
  EXPECT_EQ(std::filesystem::file_size(db.Path()), size);
  EXPECT_FALSE(std::filesystem::exists(folder + "/theirs.csv"));
  EXPECT_EQ(Batch({}).status, 0);  // the database is whole
}

// An output replaces only a file this tool wrote: an empty one or an
// earlier report or trace. The suite's files and the logs folder's records
// are refused by name, and two names of one file are one output.
TEST_F(BatchTest, AnOutputReplacesOnlyWhatThisToolWrote) {
  const std::filesystem::path folder = db.Folder().Path();
  setenv("AVGCOST_SUITE_DIR", folder.c_str(), 1);
  const std::string connectionsText = "[Lumvex]\r\nDatabase=" + db.Path() + "\r\n";
  std::ofstream(folder / "connections.ini") << connectionsText;
  std::filesystem::create_directories(folder / "logs");
  std::filesystem::create_directory(folder / "real");
  std::filesystem::create_directory_symlink(folder / "real", folder / "linked");
  std::ofstream(folder / "theirs.csv") << "product,price\r\nP1,10\r\n";
  std::ofstream empty(folder / "empty.csv");
  Batch({"--report", (folder / "earlier.csv").string()});
  const auto cwd = std::filesystem::current_path();
  std::filesystem::current_path(folder / "real");
  struct Case {
    std::vector<std::string> args;
    const char* says;  // empty: written
  };
  const std::string reportOption = "--report";
  for (const Case& c : std::vector<Case>{
           {{reportOption, (folder / "connections.ini").string()}, "the suite's own connections.ini"},
           {{reportOption, settings.string()}, "the suite's own Zintova.dat"},
           {{reportOption, (folder / "Bill.ini").string()}, "the suite's own Bill.ini"},
           {{reportOption, (folder / "logs" / "avgcost-reset-2024-06-30.log").string()}, "day logs"},
           {{reportOption, (folder / "logs" / "avgcost-report-2024-06-30-023000.csv").string()}, "kept reports"},
           {{reportOption, (folder / "theirs.csv").string()}, "this tool did not write"},
           {{"--product", "P2", reportOption, "same.csv", "--trace-csv", "./same.csv"}, "name the same file"},
           {{"--product", "P2", reportOption, (folder / "real" / "r.csv").string(), "--trace-csv",
             (folder / "linked" / "r.csv").string()},
            "name the same file"},
           {{reportOption, (folder / "earlier.csv").string()}, ""},
           {{reportOption, (folder / "empty.csv").string()}, ""},
       }) {
    SCOPED_TRACE(c.args[c.args.size() - 1]);
    Outcome o = Batch(c.args);
    if (*c.says == '\0') {
      EXPECT_EQ(o.status, 0) << o.err;
    } else {
      EXPECT_EQ(o.status, 64) << o.err;
      EXPECT_NE(o.err.find(c.says), std::string::npos) << o.err;
    }
  }
  std::filesystem::current_path(cwd);
  unsetenv("AVGCOST_SUITE_DIR");
  std::ifstream in(folder / "connections.ini", std::ios::binary);
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), connectionsText);
  EXPECT_FALSE(std::filesystem::exists(folder / "Bill.ini"));
  EXPECT_FALSE(std::filesystem::exists(folder / "real" / "same.csv"));
  EXPECT_EQ(std::filesystem::file_size(folder / "theirs.csv"), 22u);
  EXPECT_GT(std::filesystem::file_size(folder / "empty.csv"), 0u);
}

// A server's database reached by an alias, which this user may not read
// but whose folder they may write: the tool cannot tell it from a report,
// so it is refused with the reason, and stays whole. As root, the batch
// runs as "nobody", who may not read it.
TEST_F(BatchTest, AFileThisUserCannotReadIsNeverReplaced) {
  const std::filesystem::path folder = db.Folder().Path();
  ASSERT_EQ(chmod(folder.c_str(), 0777), 0);
  ASSERT_EQ(chmod(db.Path().c_str(), 0600), 0);
  if (geteuid() != 0) ASSERT_EQ(chmod(db.Path().c_str(), 0200), 0);
  const auto size = std::filesystem::file_size(db.Path());
  std::vector<std::string> args{AVGCOST_BATCH_EXE, "--database",      test::ServerDatabase("storedb"),
                                "--settings",      settings.string(), "--preview",
                                "--report",        db.Path()};
  if (geteuid() == 0)
    args.insert(args.begin(), {"/usr/bin/setpriv", "--reuid=65534", "--regid=65534", "--clear-groups"});
  setenv("AVGCOST_SUITE_DIR", folder.c_str(), 1);
  test::ChildProcess batch(args);
  const int status = batch.Wait();
  unsetenv("AVGCOST_SUITE_DIR");
  ASSERT_EQ(chmod(db.Path().c_str(), 0600), 0);
  EXPECT_EQ(status, 64) << batch.err;
  EXPECT_NE(batch.err.find("cannot read"), std::string::npos) << batch.err;
  EXPECT_NE(batch.err.find("Permission denied"), std::string::npos) << batch.err;
  EXPECT_EQ(std::filesystem::file_size(db.Path()), size);
  EXPECT_EQ(Batch({}).status, 0);  // the database is whole
}

// On standard output a CSV has no byte order mark, which a program reading
// the pipe would take for data; a file keeps it for spreadsheets.
TEST_F(BatchTest, TheReportAndTheTraceGoToStandardOutputAlikeWithoutAMark) {
  Outcome o = Batch({"--product", "P2", "--trace-csv", "-"});
  EXPECT_EQ(o.status, 0) << o.err;
  EXPECT_TRUE(o.out.starts_with("date,key,flag,quantity")) << o.out;
  EXPECT_NE(o.out.find("2024/05/02,240502-090000 001,"), std::string::npos) << o.out;
  EXPECT_FALSE(std::filesystem::exists("-"));

  o = Batch({"--report", "-"});
  EXPECT_TRUE(o.out.starts_with("product,old average,")) << o.out;
  const auto file = db.Folder() / "report.csv";
  Batch({"--report", file.string()});
  std::ifstream in(file, std::ios::binary);
  const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  EXPECT_TRUE(
      bytes.starts_with("\xEF\xBB\xBF"
                        "product,old average,"))
      << bytes;
}

// A full disk under standard output is no stop: the run goes on, and the
// failed output is said as such.
TEST_F(BatchTest, AFullStandardOutputIsSaidAndLeavesTheRunsStatus) {
  for (const std::vector<std::string>& args : {std::vector<std::string>{}, {"--report", "-"}}) {
    SCOPED_TRACE(args.empty() ? "information log" : "report");
    std::FILE* full = std::fopen("/dev/full", "w");
    ASSERT_NE(full, nullptr);
    std::FILE* err = std::tmpfile();
    std::vector<std::string> all{"--database", db.Path(), "--settings", settings.string()};
    all.insert(all.end(), args.begin(), args.end());
    EXPECT_EQ(RunBatch(all, full, err), 0);
    std::fclose(full);
    const std::string said = Read(err);
    EXPECT_NE(said.find("No space left on device"), std::string::npos) << said;
    EXPECT_EQ(said.find("stopped"), std::string::npos) << said;
    EXPECT_NE(said.find("2 products, 0 failed."), std::string::npos) << said;
  }
}

// A run that ends in an error after its product loop still reports the
// products it walked.
TEST_F(BatchTest, ARunThatFailsAfterItsLoopStillWritesItsReport) {
  db.Exec("CREATE EXCEPTION NO_RECORD 'not recorded'");
  db.Exec("CREATE TRIGGER CARRY_LIST_NO FOR CARRY_LIST BEFORE INSERT AS BEGIN EXCEPTION NO_RECORD; END");
  db.Disconnect();
  const auto report = db.Folder() / "report.csv";
  Outcome o = Batch({"--report", report.string()});
  EXPECT_EQ(o.status, 2);
  EXPECT_NE(o.err.find("NO_RECORD"), std::string::npos) << o.err;
  EXPECT_NE(o.err.find("reset 2, failed 0"), std::string::npos) << o.err;
  std::ifstream in(report, std::ios::binary);
  const std::string csv((std::istreambuf_iterator<char>(in)), {});
  EXPECT_NE(csv.find("\r\nP2,,12,12,10,120,2,reset,\r\n"), std::string::npos) << csv;
}

// The report's reader going away before it is whole is a stop.
TEST_F(BatchTest, AReportWhoseReaderWentAwayIsAStop) {
  test::ChildProcess batch(
      {AVGCOST_BATCH_EXE, "--database", db.Path(), "--settings", settings.string(), "--report", "-"});
  batch.CloseOutput();
  EXPECT_EQ(batch.Wait(), 130);
  EXPECT_NE(batch.err.find("--report: standard output was closed"), std::string::npos) << batch.err;
  EXPECT_NE(batch.err.find("2 products, 0 failed."), std::string::npos) << batch.err;
}

// The batch keeps the day's log files as the window does.
TEST_F(BatchTest, TheLogFileKeepsTheDaysTheSettingSays) {
  const auto logs = db.Folder() / "logs";
  std::filesystem::create_directory(logs);
  const auto old = logs / "avgcost-reset-2020-01-01.log";
  auto seed = [&] {
    std::ofstream(old) << "old\n";
    std::filesystem::last_write_time(old, std::filesystem::file_time_type::clock::now() - std::chrono::hours(24 * 90));
  };
  setenv("AVGCOST_SUITE_DIR", db.Folder().Path().c_str(), 1);
  setenv("AVGCOST_LOG_KEEP_DAYS", "0", 1);
  seed();
  EXPECT_EQ(Batch({"--log-file"}).status, 0);
  EXPECT_TRUE(std::filesystem::exists(old));
  EXPECT_EQ(Batch({"--log-file", "--log-keep-days", "60"}).status, 0);  // the option comes first
  EXPECT_FALSE(std::filesystem::exists(old));
  unsetenv("AVGCOST_LOG_KEEP_DAYS");
  seed();
  EXPECT_EQ(Batch({"--log-file"}).status, 0);
  EXPECT_FALSE(std::filesystem::exists(old));
  unsetenv("AVGCOST_SUITE_DIR");
}

// The nightly service keeps its logs and reports in its own state folder
// (--log-dir), and the old reports go with the old logs.
TEST_F(BatchTest, ALogFolderOfItsOwnKeepsTheReportsAndPrunesThem) {
  const auto state = db.Folder() / "state";
  std::filesystem::create_directory(state);
  const auto oldReport = state / "avgcost-report-2020-01-01-020000.csv";
  std::ofstream(oldReport) << "old\n";
  std::filesystem::last_write_time(oldReport,
                                   std::filesystem::file_time_type::clock::now() - std::chrono::hours(24 * 90));
  const Outcome o = Batch({"--quiet", "--log-dir", state.string(), "--log-keep-days", "60"});
  EXPECT_EQ(o.status, 0) << o.err;
  EXPECT_EQ(o.err, "");
  EXPECT_FALSE(std::filesystem::exists(oldReport));
  const auto kept = LastKeptReport(state);
  ASSERT_TRUE(kept.has_value());
  EXPECT_EQ(LoadKeptReport(*kept).products.size(), 2u);
}

// A preview's every line says preview: no product line, summary or last
// line says a product was reset.
TEST_F(BatchTest, APreviewSaysPreviewInEveryLine) {
  const std::string report = (db.Folder() / "preview.csv").string();
  const Outcome o = Batch({"--preview", "--report", report});
  EXPECT_EQ(o.status, 0) << o.err;
  EXPECT_EQ(o.out.find("重置"), std::string::npos) << o.out;
  EXPECT_NE(o.out.find("P1 previewing..\nP1 preview OK..5\n"), std::string::npos) << o.out;
  EXPECT_NE(o.err.find("avgcost-batch: preview, nothing written: would reset 2, failed 0,"), std::string::npos) << o.err;
  EXPECT_TRUE(o.err.ends_with("avgcost-batch: preview, nothing written: 2 products calculated, 0 failed.\n")) << o.err;
  EXPECT_EQ(db.Number("SELECT COUNT(*) FROM CARRY_LIST"), 0);
}

// With the day's log the batch keeps each run's report beside it, as the
// window does; a preview's as well, and said to be one.
TEST_F(BatchTest, TheLogFileKeepsEachRunsReportBesideIt) {
  const auto logs = db.Folder() / "logs";
  setenv("AVGCOST_SUITE_DIR", db.Folder().Path().c_str(), 1);
  EXPECT_EQ(Batch({}).status, 0);
  EXPECT_EQ(LastKeptReport(logs), std::nullopt);  // no log file, nothing kept
  const Outcome o = Batch({"--log-file", "--preview", "--product", "P2"});
  unsetenv("AVGCOST_SUITE_DIR");
  EXPECT_EQ(o.status, 0) << o.err;
  const auto kept = LastKeptReport(logs);
  ASSERT_TRUE(kept.has_value());
  const LoadedReport loaded = LoadKeptReport(*kept);
  ASSERT_EQ(loaded.products.size(), 1u);
  EXPECT_EQ(loaded.products[0].productId, "P2");
  EXPECT_EQ(loaded.info.program, "avgcost-batch");
  EXPECT_TRUE(loaded.info.preview);
  EXPECT_NE(loaded.info.options.find("product P2"), std::string::npos) << loaded.info.options;
  EXPECT_EQ(loaded.info.database, db.Path());
  EXPECT_EQ(loaded.info.ended, "complete, 1 of 1 products walked, 0 failed");
}

}  // namespace
}  // namespace avgcost
