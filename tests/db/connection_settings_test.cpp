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

TEST(ConnectionSettings, PasswordOnlyFromAFileItsOwnerAloneReads) {
  test::TempDir dir;
  const std::string secret = "s3cret-Value";
  auto path = Write(dir, "[Lumvex]\nDatabase=x\nPassword=" + secret + "\n", 0644);
  try {
    LoadConnectionSettings(path, "Lumvex");
    FAIL();
  } catch (const DbError& e) {
    std::string message = e.what();
    EXPECT_NE(message.find("chmod 600"), std::string::npos) << message;
    EXPECT_EQ(message.find(secret), std::string::npos);
  }
  chmod(path.c_str(), 0600);
  EXPECT_EQ(LoadConnectionSettings(path, "Lumvex").password.value_or(""), secret);
}

}  // namespace
}  // namespace avgcost
