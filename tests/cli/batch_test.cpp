// The batch front end end to end over an embedded database.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdio>
#include <fstream>

#include "child_process.h"
#include "cli/batch_main.h"
#include "support/test_files.h"
#include "support/store_history.h"

namespace avgcost {
namespace {


struct Outcome {
  int status;
  std::string out, err;
};

class BatchTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::ofstream(settings) << test::kSuiteSettingsXml;
    store.Product("P1", 10, 5);
    store.Product("P2", 0, 1);
    store.Purchase("P2", "2024/05/02", "240502-090000 001", 10, 12);
    db.Disconnect();  // the batch attaches on its own
  }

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

TEST_F(BatchTest, FullRunPrintsTheLogAndRecordsItself) {
  Outcome o = Batch({});
  EXPECT_EQ(o.status, 0) << o.err;
  EXPECT_EQ(o.out,
            "P1重置中..\nP1重置OK..5\nP2重置中..\nP2重置OK..12\nSTEP6..ok\n成本重置完成...!\nSTEP7..ok\nSTEP8..ok\n");
  EXPECT_EQ(db.Text("SELECT COUNT(*) FROM CARRY_LIST"), "1");
}

TEST_F(BatchTest, OptionsReachTheRun) {
  Outcome o = Batch({"--since", "2024/05/01", "--mode", "addcost"});
  EXPECT_EQ(o.status, 0) << o.err;
  EXPECT_EQ(o.out, "P2重置中..\nP2重置OK..12\nSTEP6..ok\n成本重置完成...!\n");
  o = Batch({"--product", "P1"});
  EXPECT_EQ(o.out.substr(0, o.out.find("STEP6")), "P1重置中..\nP1重置OK..5\n");
}

TEST_F(BatchTest, FailingProductPrintsItsCauseAndExitsOne) {
  db.Exec("CREATE TABLE TEMP_DAYAVG (PROD_ID VARCHAR(20), CHG_DATE VARCHAR(10), AVG_COST DOUBLE PRECISION)");
  db.Exec("CREATE EXCEPTION NO_P2 'P2 refused'");
  db.Exec("CREATE TRIGGER TEMP_DAYAVG_P2 FOR TEMP_DAYAVG BEFORE INSERT AS BEGIN "
          "IF (NEW.PROD_ID = 'P2') THEN EXCEPTION NO_P2; END");
  db.Disconnect();
  Outcome o = Batch({});
  EXPECT_EQ(o.status, 1);
  EXPECT_NE(o.err.find("P2.............進貨,2024/05/02,數量:10,金額:120\n    cause: "), std::string::npos) << o.err;
  EXPECT_NE(o.err.find("NO_P2"), std::string::npos);
}

TEST_F(BatchTest, UsageErrorsExit64) {
  for (auto args : std::vector<std::vector<std::string>>{{"--since", "2024/02/30"},
                                                         {"--stocktake", "2024-06-30"},
                                                         {"--since", "2024/6/3"},
                                                         {"--mode", "fast"},
                                                         {"--product", ""},
                                                         {"--product", "   "},
                                                         {"--no-such-option"}}) {
    Outcome o = Batch(args);
    EXPECT_EQ(o.status, 64) << args[0];
    EXPECT_FALSE(o.err.empty());
  }
  EXPECT_EQ(Raw({"--help"}).status, 0);
  EXPECT_NE(Raw({"--version"}).out.find("avgcost-batch "), std::string::npos);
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

TEST_F(BatchTest, AProductIdLongerThanAnyStoredOneSelectsNothing) {
  Outcome o = Batch({"--product", std::string(25, 'P')});
  EXPECT_EQ(o.status, 0) << o.err;
  EXPECT_EQ(o.out, "STEP6..ok\n成本重置完成...!\nSTEP7..ok\nSTEP8..ok\n");
  o = Batch({"--product", "P1" + std::string(30, ' ')});  // blanks beyond the width are padding
  EXPECT_EQ(o.status, 0) << o.err;
  EXPECT_EQ(o.out.substr(0, o.out.find('\n')), "P1重置中..");
}

}  // namespace
}  // namespace avgcost
