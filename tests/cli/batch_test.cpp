// The batch front end end to end over an embedded database.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdio>
#include <fstream>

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

}  // namespace
}  // namespace avgcost
