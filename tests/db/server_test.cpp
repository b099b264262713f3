// A Firebird server on the loopback interface (the tests' private one),
// reached through host/port:path with a user and password from a
// connections file only its owner reads.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <fstream>
#include <random>

#include "db/connection.h"
#include "db/connection_settings.h"
#include "db/db_error.h"
#include "db/statement_runner.h"
#include "support/test_database.h"
#include "support/test_files.h"

namespace avgcost {
namespace {

TEST(FirebirdServer, ConnectsThroughTheLoopbackWithAPasswordFile) {
  const std::string password = test::ServerPassword();
  ASSERT_FALSE(password.empty()) << "no test server: run scripts/test-server.sh (the test command does)";
  test::TestDatabase db;
  db.Disconnect();  // the server opens the file now

  auto connections = db.Folder() / "connections.ini";
  std::ofstream(connections) << "[Lumvex]\r\nDatabase=" << test::ServerDatabase(db.Path())
                             << "\r\nUser_Name=SYSDBA\r\nPassword=" << password << "\r\n";
  chmod(connections.c_str(), 0600);

  Connection connection(LoadConnectionSettings(connections, "Lumvex"));
  StatementRunner runner(connection);
  runner.Execute({"INSERT INTO PRODUCT (PROD_ID, STOCK_QTY) VALUES (:ID, 'Y')"}, {{"ID", Big5Text("S1")}});
  runner.Query({"SELECT MON$REMOTE_PROTOCOL FROM MON$ATTACHMENTS WHERE MON$ATTACHMENT_ID = CURRENT_CONNECTION"});
  EXPECT_EQ(runner.FieldText(0).Bytes().substr(0, 4), "TCPv");
  runner.Query({"SELECT PROD_ID FROM PRODUCT"});
  EXPECT_EQ(runner.FieldText("PROD_ID"), "S1");
  runner.Query({"SELECT CURRENT_USER FROM RDB$DATABASE"});
  EXPECT_EQ(runner.FieldText(0), "SYSDBA");
}

TEST(FirebirdServer, AWrongPasswordIsRefusedWithoutShowingIt) {
  ASSERT_FALSE(test::ServerPassword().empty()) << "no test server: run scripts/test-server.sh (the test command does)";
  test::TestDatabase db;
  db.Disconnect();
  ConnectionSettings settings;
  settings.database = test::ServerDatabase(db.Path());
  settings.userName = "SYSDBA";
  settings.password = "wrong-Pa55word";
  Connection connection(settings);
  try {
    connection.Open();
    FAIL();
  } catch (const ConnectError& e) {
    EXPECT_EQ(std::string(e.what()).find("wrong-Pa55word"), std::string::npos);
    EXPECT_NE(std::string(e.what()).find("password"), std::string::npos) << e.what();
  }
}

// Tests that need ordinary users make them on the private server as SYSDBA;
// the users live in that server's own security database only.
TEST(FirebirdServer, ATestCanMakeAnOrdinaryUserAndLogInAsIt) {
  ASSERT_FALSE(test::ServerPassword().empty()) << "no test server: run scripts/test-server.sh (the test command does)";
  test::TestDatabase db;
  db.Disconnect();
  ConnectionSettings admin;
  admin.database = test::ServerDatabase(db.Path());
  admin.userName = "SYSDBA";
  admin.password = test::ServerPassword();
  // A password of this run only, never shown.
  std::random_device random;
  std::string password;
  for (int i = 0; i < 16; ++i) password += static_cast<char>('a' + random() % 26);
  {
    Connection connection(admin);
    StatementRunner runner(connection);
    runner.Execute({"CREATE OR ALTER USER AVGCOST_TEST_CLERK PASSWORD '" + password + "'"});
  }
  {
    ConnectionSettings clerk = admin;
    clerk.userName = "AVGCOST_TEST_CLERK";
    clerk.password = password;
    Connection connection(clerk);
    StatementRunner runner(connection);
    runner.Query({"SELECT CURRENT_USER FROM RDB$DATABASE"});
    EXPECT_EQ(runner.FieldText(0), "AVGCOST_TEST_CLERK");
  }
  Connection connection(admin);
  StatementRunner runner(connection);
  runner.Execute({"DROP USER AVGCOST_TEST_CLERK"});
}

}  // namespace
}  // namespace avgcost
