#pragma once
// Files the front ends' tests hand to the programs.
#include <fstream>
#include <string>

namespace avgcost::test {

// Suite settings of the net cost basis, general mode.
inline constexpr const char* kSuiteSettingsXml =
    R"(<?xml version="1.0" encoding="UTF-8" standalone="yes"?>
<DATAPACKET Version="2.0"><METADATA><FIELDS><FIELD attrname="Cost_Tax" fieldtype="string" WIDTH="1"/><FIELD attrname="PRICE_DOT" fieldtype="string" WIDTH="1"/><FIELD attrname="ADD_PROD" fieldtype="string" WIDTH="1"/><FIELD attrname="REP_TITLE" fieldtype="string" WIDTH="40"/></FIELDS><PARAMS/></METADATA><ROWDATA><ROW Cost_Tax="0" PRICE_DOT="2" ADD_PROD="" REP_TITLE="Demo"/></ROWDATA></DATAPACKET>
)";

// The SYSDBA password of the loopback test server that
// scripts/test-server.sh started; empty when there is none.
inline std::string ServerPassword() {
  const char* file = std::getenv("AVGCOST_TEST_SERVER_PASSWORD_FILE");
  std::ifstream in(file ? file : "/var/tmp/avgcost-test/sysdba.password");
  std::string password;
  std::getline(in, password);
  return password;
}

}  // namespace avgcost::test
