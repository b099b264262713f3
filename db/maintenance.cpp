/*
 * Answers questions about tables, indexes and column types from Firebird's catalogue, prepares the
 * work table of daily averages, and switches the stock triggers off and on. The work table is
 * described twice, by the statements that make it and by the column shapes they give, and the two
 * must change together. Preparing it inspects the table, makes or repairs it when needed and then
 * empties it. Errors leave as exceptions; where the work table cannot be made for want of a right,
 * the text also carries the statements an administrator can run.
 */
#include "db/maintenance.h"

#include <exception>
#include <string>
#include <vector>

#include "db/db_error.h"
#include "db/own_table.h"
#include "settings/text.h"

namespace avgcost {

bool IndexMissing(StatementRunner& runner, std::string_view indexName) {
  runner.Query(
      {"SELECT RDB$INDEX_NAME FROM RDB$INDEX_SEGMENTS ", " WHERE RDB$INDEX_NAME = '" + UpperAscii(indexName) + "'"});
  // The result has no row when no segment carries the name, and the field then reads as null.
  return runner.FieldIsNull("RDB$INDEX_NAME");
}

bool TableExists(StatementRunner& runner, std::string_view tableName) {
  runner.Query(
      {"select RDB$RELATION_NAME from rdb$relations WHERE RDB$RELATION_NAME = '" + UpperAscii(tableName) + "' "});
  return !runner.FieldIsNull(0);
}

std::map<std::string, ColumnShape> ReadColumnShapes(StatementRunner& runner, const std::vector<std::string>& tables) {
  std::string names;
  for (const std::string& table : tables) names += (names.empty() ? "'" : ",'") + UpperAscii(table) + "'";
  std::map<std::string, ColumnShape> shapes;
  // An empty list would give "IN ()", which is not valid SQL.
  if (names.empty()) return shapes;
  runner.GetConnection().Query(
      "SELECT TRIM(RF.RDB$RELATION_NAME), TRIM(RF.RDB$FIELD_NAME), F.RDB$FIELD_TYPE, F.RDB$FIELD_SCALE, "
      "F.RDB$FIELD_LENGTH, F.RDB$CHARACTER_LENGTH, CS.RDB$BYTES_PER_CHARACTER "
      "FROM RDB$RELATION_FIELDS RF JOIN RDB$FIELDS F ON F.RDB$FIELD_NAME = RF.RDB$FIELD_SOURCE "
      "LEFT JOIN RDB$CHARACTER_SETS CS ON CS.RDB$CHARACTER_SET_ID = F.RDB$CHARACTER_SET_ID "
      "WHERE RF.RDB$RELATION_NAME IN (" +
          names + ")",
      {}, [](const std::vector<std::string>&) {},
      [&](std::vector<Value>&& row) {
        // Nulls become 0; the character set's bytes are null for a numeric column, because of the
        // LEFT JOIN.
        auto number = [&](std::size_t i) { return row[i].IsNull() ? 0 : static_cast<long long>(row[i].number); };
        ColumnShape shape;
        shape.type = static_cast<int>(number(2));
        shape.scale = static_cast<int>(number(3));
        const long long perChar = number(6);
        // Never 0, since the byte length may be divided by it: 20 bytes at 2 bytes per character
        // give a length of 10.
        shape.bytesPerChar = perChar > 0 ? static_cast<unsigned>(perChar) : 1;
        // Without a character length the byte length counts.
        shape.length = static_cast<std::size_t>(row[5].IsNull() ? number(4) / shape.bytesPerChar : number(5));
        shapes[row[0].AsText().Bytes() + "." + row[1].AsText().Bytes()] = shape;
      });
  return shapes;
}

std::map<std::string, ColumnShape> TempDayAvgShapes() {
  // As TempDayAvgTable makes it.
  const std::string table = contract::kDayAvgTable;
  // The members are type, scale, length and bytes per character, so {37, 0, 20, 1} is a
  // VARCHAR(20) of one-byte characters; {27} leaves the rest at their defaults.
  return {{table + ".PROD_ID", {37, 0, 20, 1}}, {table + ".CHG_DATE", {37, 0, 10, 1}}, {table + ".AVG_COST", {27}}};
}

const OwnTable& TempDayAvgTable() {
  static const OwnTable table = [] {
    const std::string name = contract::kDayAvgTable;
    OwnTable t;
    t.name = name;
    t.columns = {"PROD_ID", "CHG_DATE", "AVG_COST"};
    // As TempDayAvgShapes says.
    t.create = "CREATE TABLE " + name + " (PROD_ID VARCHAR(20), CHG_DATE VARCHAR(10), AVG_COST DOUBLE PRECISION)";
    // Each product reads and writes its own days: without an index that
    // scans the whole table, and a run slows down as the table fills.
    t.indexName = contract::kDayAvgIndex;
    t.createIndex = "CREATE INDEX " + t.indexName + " ON " + name + " (PROD_ID, CHG_DATE)";
    return t;
  }();
  return table;
}

void EnsureTempDayAvg(StatementRunner& runner) {
  const OwnTable& table = TempDayAvgTable();
  // Stays Whole until the inspection has answered, so the handler can tell a failed inspection,
  // whose error passes unchanged, from a failed making.
  OwnTableState found = OwnTableState::Whole;
  try {
    found = InspectOwnTable(runner.GetConnection(), table);
    if (found != OwnTableState::Whole) EnsureOwnTable(runner.GetConnection(), table);
  } catch (const DbError& e) {
    if (e.Category() == ErrorCategory::ConnectionLost || found == OwnTableState::Whole) throw;
    // On a read-only database no grant would help, so the advice below is not given.
    if (e.ReadOnlyDatabase())
      throw DbError(ReadOnlyDatabaseText(runner.GetConnection().Settings().database), e.Category(),
                    {e.GdsCode(), e.SqlState()});
    // Said as what it is, with what an administrator does once; the
    // database's own words name the right that is missing.
    const std::string what = found == OwnTableState::Missing ? " does not exist and cannot be made by "
                             : found == OwnTableState::IndexMissing
                                 ? " has no index " + table.indexName + ", which cannot be made by "
                                 : " was left half made by an interrupted run and cannot be made again by ";
    // The DROP TABLE line is left out only for a missing table; in the other two states the old
    // table would stand in the way of the CREATE.
    throw DbError("The work table " + table.name + " of daily average costs" + what +
                      "this database user: " + std::string(e.Message()) +
                      "\nAn administrator (SYSDBA or the database owner) must create it once, or let this user "
                      "create tables (GRANT CREATE TABLE TO USER name):\n  " +
                      (found == OwnTableState::Missing ? "" : "DROP TABLE " + table.name + ";\n  ") + table.create +
                      ";\n  " + table.createIndex + ";\n  GRANT ALL ON " + table.name + " TO PUBLIC;",
                  e.Category(), {e.GdsCode(), e.SqlState()});
  }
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
      // With the connection gone the remaining statements would fail too, so the loop ends here
      // and the error keeps its type for the caller.
      throw;
    } catch (const std::exception& e) {
      failed += std::string("\n  ") + name + ": " + e.what();
    }
  }
  // Reached only after the last trigger was tried; one error then names each trigger that failed,
  // with its own message on its own line.
  if (!failed.empty()) throw DbError("These stock triggers could not be switched on:" + failed);
}

}  // namespace avgcost
