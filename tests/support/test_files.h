#pragma once
// Files the front ends' tests hand to the programs.
#include <cstdlib>
#include <fstream>
#include <string>

namespace avgcost::test {

// Suite settings of the net cost basis, general mode.
inline constexpr const char* kSuiteSettingsXml =
    R"(<?xml version="1.0" encoding="UTF-8" standalone="yes"?>
<DATAPACKET Version="2.0"><METADATA><FIELDS><FIELD attrname="Cost_Tax" fieldtype="string" WIDTH="1"/><FIELD attrname="PRICE_DOT" fieldtype="string" WIDTH="1"/><FIELD attrname="ADD_PROD" fieldtype="string" WIDTH="1"/><FIELD attrname="REP_TITLE" fieldtype="string" WIDTH="40"/></FIELDS><PARAMS/></METADATA><ROWDATA><ROW Cost_Tax="0" PRICE_DOT="2" ADD_PROD="" REP_TITLE="Demo"/></ROWDATA></DATAPACKET>
)";

// The private loopback server that scripts/test-server.sh starts (the test
// command does): its folder and port follow the script's AVGCOST_TEST_STATE
// and AVGCOST_TEST_PORT. Tests log in as SYSDBA; a test that needs ordinary
// users creates them there with CREATE USER and drops them afterwards.
inline std::string ServerStateFolder() {
  const char* folder = std::getenv("AVGCOST_TEST_STATE");
  return folder && *folder ? folder : "/var/tmp/avgcost-test";
}

// The server's SYSDBA password; empty when there is no server.
inline std::string ServerPassword() {
  const char* file = std::getenv("AVGCOST_TEST_SERVER_PASSWORD_FILE");
  std::ifstream in(file && *file ? std::string(file) : ServerStateFolder() + "/sysdba.password");
  std::string password;
  std::getline(in, password);
  return password;
}

// The connection string of a database file through the server.
//
// The server has its own lock folder, the tests' embedded attachments
// another (support/engine_folders.cpp). Two engines that do not share a lock
// folder must never have one file open at once: neither sees the other's
// page locks, and the file is corrupted. So a test lets go of a file
// embedded (TestDatabase::Disconnect, and every Connection of its own
// closed) before it hands the file to the server, and checks through the
// server from then on. Both engines run in Super mode, which holds the file
// exclusively (a lock on the file itself): a second engine is refused with
// "Database already opened with engine instance" rather than let in, which
// is the one case a test may try on purpose.
inline std::string ServerDatabase(const std::string& path) {
  const char* port = std::getenv("AVGCOST_TEST_PORT");
  return std::string("127.0.0.1/") + (port && *port ? port : "3057") + ":" + path;
}

}  // namespace avgcost::test
