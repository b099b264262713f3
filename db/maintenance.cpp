#include "db/maintenance.h"

#include <exception>
#include <string>

#include "db/db_error.h"
#include "settings/text.h"

namespace avgcost {

bool IndexMissing(StatementRunner& runner, std::string_view indexName) {
  runner.Query(
      {"SELECT RDB$INDEX_NAME FROM RDB$INDEX_SEGMENTS ", " WHERE RDB$INDEX_NAME = '" + UpperAscii(indexName) + "'"});
  return runner.FieldIsNull("RDB$INDEX_NAME");
}

bool TableExists(StatementRunner& runner, std::string_view tableName) {
  runner.Query(
      {"select RDB$RELATION_NAME from rdb$relations WHERE RDB$RELATION_NAME = '" + UpperAscii(tableName) + "' "});
  return !runner.FieldIsNull(0);
}

void EnsureTempDayAvg(StatementRunner& runner) {
  const std::string table = contract::kDayAvgTable;
  if (!TableExists(runner, table)) {
    try {
      runner.Execute({"CREATE TABLE " + table + " (", "  PROD_ID VARCHAR(20) , ", "  CHG_DATE VARCHAR(10), ",
                      "  AVG_COST DOUBLE PRECISION ", ")"});
    } catch (const DbError& e) {
      if (e.Category() == ErrorCategory::ConnectionLost) throw;
      // Said as what it is, with what an administrator does once; the
      // database's own words name the right that is missing.
      throw DbError("The work table " + table + " of daily average costs does not exist and cannot be made by " +
                        "this database user: " + std::string(e.Message()) +
                        "\nAn administrator (SYSDBA or the database owner) must create it once, or let this user "
                        "create tables (GRANT CREATE TABLE TO USER name):\n  CREATE TABLE " +
                        table + " (PROD_ID VARCHAR(20), CHG_DATE VARCHAR(10), AVG_COST DOUBLE PRECISION);\n  " +
                        "GRANT ALL ON " + table + " TO PUBLIC;",
                    e.Category(), {e.GdsCode(), e.SqlState()});
    }
  }
  // Each product reads and writes its own days: without an index that
  // scans the whole table, and a run slows down as the table fills.
  if (IndexMissing(runner, contract::kDayAvgIndex))
    runner.Execute({std::string("CREATE INDEX ") + contract::kDayAvgIndex + " ON " + table + " (PROD_ID, CHG_DATE)"});
}

void PrepareTempDayAvg(StatementRunner& runner) {
  std::exception_ptr failure;
  try {
    EnsureTempDayAvg(runner);
  } catch (...) {
    failure = std::current_exception();
  }
  runner.Execute({std::string("DELETE FROM ") + contract::kDayAvgTable + " "});  // its own error wins
  if (failure) std::rethrow_exception(failure);
}

void TriggerSuspension::Suspend(StatementRunner& runner) {
  for (const char* name : contract::kStockTriggers)
    runner.Execute({std::string("ALTER TRIGGER ") + name + " INACTIVE;"});
}

void TriggerSuspension::Resume(StatementRunner& runner) {
  // Each trigger is tried, whatever happened to the one before: one that
  // stays off must not keep the others off too.
  std::string failed;
  for (const char* name : contract::kStockTriggers) {
    try {
      runner.Execute({std::string("ALTER TRIGGER ") + name + " ACTIVE;"});
    } catch (const ConnectionLostError&) {
      throw;
    } catch (const std::exception& e) {
      failed += std::string("\n  ") + name + ": " + e.what();
    }
  }
  if (!failed.empty()) throw DbError("These stock triggers could not be switched on:" + failed);
}

}  // namespace avgcost
