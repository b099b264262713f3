// An opening that takes long says what it waits for: here a server on the
// loopback that takes the connection and never answers.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <future>
#include <mutex>
#include <string>
#include <vector>

#include "db/connection.h"
#include "db/db_error.h"
#include "db/opening_watch.h"
#include "support/silent_server.h"

namespace avgcost {
namespace {

TEST(OpeningWatch, AnOpeningThatWaitsSaysForWhatAfterTenSeconds) {
  test::SilentServer server;
  const std::string database = server.Database("/nowhere/suite.fdb");
  std::mutex mutex;
  std::vector<std::string> lines;
  std::promise<void> told;
  SetOpeningNoticeSink([&](const std::string& line) {
    std::lock_guard lock(mutex);
    lines.push_back(line);
    if (lines.size() == 1) told.set_value();
  });
  ConnectionSettings settings;
  settings.database = database;
  settings.userName = "SYSDBA";
  settings.password = "not-used";
  auto opening = std::async(std::launch::async, [&] {
    Connection connection(settings);
    EXPECT_THROW(connection.Open(), ConnectError);
  });
  const auto start = std::chrono::steady_clock::now();
  const bool saidSo = told.get_future().wait_for(std::chrono::seconds(30)) == std::future_status::ready;
  const auto after = std::chrono::steady_clock::now() - start;
  server.Close();  // the opening fails now
  ASSERT_EQ(opening.wait_for(std::chrono::seconds(60)), std::future_status::ready) << "the opening outlived its server";
  SetOpeningNoticeSink(nullptr);
  ASSERT_TRUE(saidSo) << "nothing said within 30 s";
  EXPECT_GE(after, std::chrono::seconds(9));
  std::lock_guard lock(mutex);
  EXPECT_EQ(lines.at(0), OpeningNotice(database, 10));
}

// What each kind of database is said to wait for.
TEST(OpeningWatch, TheNoticeNamesTheDatabaseAndWhatItWaitsFor) {
  // The notice reads the folder at the time; the engine already has its own.
  const std::string lockFolder = std::getenv("FIREBIRD_LOCK") ? std::getenv("FIREBIRD_LOCK") : "";
  setenv("FIREBIRD_LOCK", "/var/tmp/run-locks", 1);
  struct Restore {
    const std::string& folder;
    ~Restore() { folder.empty() ? unsetenv("FIREBIRD_LOCK") : setenv("FIREBIRD_LOCK", folder.c_str(), 1); }
  } restore{lockFolder};
  struct Case {
    const char* database;
    const char* waitsFor;
  };
  const Case cases[] = {
      {"/srv/suite/Lumvex.fdb", "the embedded engine's shared lock files in /var/tmp/run-locks"},
      {"store:/srv/suite/Lumvex.fdb", "the server to answer"},
      {"127.0.0.1/3050:/srv/suite/Lumvex.fdb", "the server to answer"},
  };
  for (const auto& c : cases) {
    const std::string line = OpeningNotice(c.database, 40);
    EXPECT_EQ(line.rfind(std::string("Opening the database ") + c.database + " has taken 40 s: ", 0), 0u) << line;
    EXPECT_NE(line.find(c.waitsFor), std::string::npos) << line;
    EXPECT_EQ(line.find("administrator's guide") != std::string::npos, c.database[0] == '/') << line;
  }
}

}  // namespace
}  // namespace avgcost
