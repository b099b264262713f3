/*
 * Inspects a table the tool makes for itself with one catalogue query and, when something is
 * lacking, makes what is needed. The smallest repair comes first: an index that alone is missing
 * is added, while a half-made table, or one whose index cannot be added, is dropped and made anew.
 * Rows of a dropped table are not carried over.
 */
#include "db/own_table.h"

#include "db/db_error.h"
#include "db/statement_runner.h"
#include "settings/big5.h"

namespace avgcost {

OwnTableState InspectOwnTable(Connection& connection, const OwnTable& table) {
  std::string columns;
  for (const std::string& column : table.columns) columns += (columns.empty() ? "'" : ", '") + column + "'";
  StatementRunner runner(connection);
  runner.Query({"SELECT R.RDB$FORMAT AS FORMAT,",
                "  (SELECT COUNT(*) FROM RDB$RELATION_FIELDS F WHERE F.RDB$RELATION_NAME = R.RDB$RELATION_NAME",
                "      AND F.RDB$FIELD_NAME IN (" + columns + ")) AS COLUMNS_FOUND,",
                "  (SELECT COUNT(*) FROM RDB$INDICES I WHERE I.RDB$RELATION_NAME = R.RDB$RELATION_NAME",
                "      AND I.RDB$INDEX_NAME = :INDEX_NAME AND COALESCE(I.RDB$INDEX_INACTIVE, 0) = 0",
                "      AND EXISTS (SELECT 1 FROM RDB$INDEX_SEGMENTS S WHERE S.RDB$INDEX_NAME = I.RDB$INDEX_NAME))",
                "      AS INDEX_FOUND,", "  (SELECT COUNT(*) FROM RDB$RELATION_CONSTRAINTS C JOIN RDB$INDICES I",
                "      ON I.RDB$INDEX_NAME = C.RDB$INDEX_NAME AND COALESCE(I.RDB$INDEX_INACTIVE, 0) = 0",
                "    WHERE C.RDB$RELATION_NAME = R.RDB$RELATION_NAME AND C.RDB$CONSTRAINT_TYPE = 'PRIMARY KEY')",
                "      AS KEY_FOUND", "  FROM RDB$RELATIONS R WHERE R.RDB$RELATION_NAME = :TABLE_NAME"},
               {{"TABLE_NAME", ToBig5(table.name)}, {"INDEX_NAME", ToBig5(table.indexName)}});
  // A COUNT is never null, so a null here means the query found no table of that name.
  if (runner.FieldIsNull("COLUMNS_FOUND")) return OwnTableState::Missing;
  // Tested before the index, because an index is no help to a half-made table. With three columns
  // listed, finding two means half made; columns beyond the listed ones are not counted.
  if (runner.FieldIsNull("FORMAT") || runner.FieldValue("COLUMNS_FOUND") != static_cast<double>(table.columns.size()) ||
      (table.primaryKey && runner.FieldValue("KEY_FOUND") == 0))
    return OwnTableState::HalfMade;
  if (!table.createIndex.empty() && runner.FieldValue("INDEX_FOUND") == 0) return OwnTableState::IndexMissing;
  return OwnTableState::Whole;
}

OwnTableState EnsureOwnTable(Connection& connection, const OwnTable& table) {
  const OwnTableState found = InspectOwnTable(connection, table);
  if (found == OwnTableState::Whole) return found;
  if (found == OwnTableState::IndexMissing) {
    try {
      connection.ExecuteDefinitions({table.createIndex});
      return found;
    } catch (const ConnectionLostError&) {
      // Caught ahead of DbError, so that a lost connection is not taken for a table that refuses
      // its index.
      throw;
    } catch (const DbError&) {
      // The table cannot take its index: made again below.
    }
  }
  std::vector<std::string> make;
  // A table whose index could not be added comes here too, not only a half-made one.
  if (found != OwnTableState::Missing) make.push_back("DROP TABLE " + table.name);
  make.push_back(table.create);
  if (!table.createIndex.empty()) make.push_back(table.createIndex);
  make.insert(make.end(), table.grants.begin(), table.grants.end());
  connection.ExecuteDefinitions(make);
  return found;
}

}  // namespace avgcost
