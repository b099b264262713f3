// The named connection's settings file.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <fstream>

#include "db/connection_settings.h"
#include "db/db_error.h"
#include "support/temp_dir.h"

namespace avgcost {
namespace {

std::filesystem::path Write(const test::TempDir& dir, const std::string& text, mode_t mode) {
  auto path = dir / "connections.ini";
  std::ofstream(path) << text;
  chmod(path.c_str(), mode);
  return path;
}

TEST(ConnectionSettings, SectionKeysOverrideDefaults) {
  test::TempDir dir;
  auto path = Write(dir,
                    "[Other]\nDatabase=/elsewhere.fdb\n"
                    "[Lumvex]\nDatabase=/data/posdata.fdb\nUser_Name=clerk\nWaitOnLocks=False\n"
                    "Interbase TransIsolation=ReadCommited\n",
                    0644);
  ConnectionSettings s = LoadConnectionSettings(path, "lumvex");
  EXPECT_EQ(s.database, "/data/posdata.fdb");
  EXPECT_EQ(s.userName, "clerk");
  EXPECT_FALSE(s.waitOnLocks);
  EXPECT_EQ(s.roleName, "RoleName");  // default kept
  EXPECT_EQ(s.sqlDialect, 3);
  EXPECT_FALSE(s.password.has_value());
}

TEST(ConnectionSettings, MissingFileOrSectionIsAnError) {
  test::TempDir dir;
  EXPECT_THROW(LoadConnectionSettings(dir / "none.ini", "Lumvex"), DbError);
  auto path = Write(dir, "[Other]\nDatabase=x\n", 0600);
  EXPECT_THROW(LoadConnectionSettings(path, "Lumvex"), DbError);
}

// The password's key is found by the reader's own rules, whatever blank
// stands around it.
TEST(ConnectionSettings, PasswordOnlyFromAFileItsOwnerAloneReads) {
  test::TempDir dir;
  const std::string secret = "s3cret-Value";
  for (const std::string& line :
       {"Password=" + secret, "Password\v=" + secret, "\fPassword=" + secret, " \tpassword \f= " + secret + "\v"}) {
    SCOPED_TRACE(testing::PrintToString(line));
    auto path = Write(dir, "[Lumvex]\nDatabase=x\n" + line + "\n", 0644);
    try {
      LoadConnectionSettings(path, "Lumvex");
      ADD_FAILURE() << "a world-readable password was read";
    } catch (const DbError& e) {
      std::string message = e.what();
      EXPECT_NE(message.find("chmod 600"), std::string::npos) << message;
      EXPECT_EQ(message.find(secret), std::string::npos);
    }
    chmod(path.c_str(), 0600);
    EXPECT_EQ(LoadConnectionSettings(path, "Lumvex").password.value_or(""), secret);
  }
}

// A password written into a URL form would be shown wherever the string
// is: such a string is refused, and said without it.
TEST(ConnectionSettings, AUrlWithAPasswordIsRefusedWithoutShowingIt) {
  test::TempDir dir;
  const std::string url = "inet://sysdba:s3cret-Value@127.0.0.1:3057/srv/pos.fdb";
  auto path = Write(dir, "[Lumvex]\nDatabase=" + url + "\n", 0600);
  for (auto load :
       {+[](const std::filesystem::path&file, const std::string&) { return LoadConnectionSettings(file, "Lumvex"); },
        +[](const std::filesystem::path&file, const std::string&database) {
          return ResolveConnectionSettings(file.parent_path() / "none.ini", "Lumvex", database);
        }}) {
    try {
      load(path, url);
      ADD_FAILURE() << "a password in the URL was taken";
    } catch (const DbError& e) {
      const std::string message = e.what();
      EXPECT_NE(message.find("inet://127.0.0.1:3057/srv/pos.fdb"), std::string::npos) << message;
      EXPECT_EQ(message.find("s3cret"), std::string::npos) << message;
    }
  }
  EXPECT_EQ(ResolveConnectionSettings(dir / "none.ini", "Lumvex", "inet://127.0.0.1:3057/srv/pos.fdb").database,
            "inet://127.0.0.1:3057/srv/pos.fdb");
}

// A file whose lines end in CR alone is read line by line.
TEST(ConnectionSettings, LinesEndingInCarriageReturnAloneAreLines) {
  test::TempDir dir;
  auto path = Write(dir, "[Lumvex]\rDatabase=/data/posdata.fdb\rUser_Name=clerk\r", 0644);
  ConnectionSettings s = LoadConnectionSettings(path, "Lumvex");
  EXPECT_EQ(s.database, "/data/posdata.fdb");
  EXPECT_EQ(s.userName, "clerk");
}

}  // namespace
}  // namespace avgcost
