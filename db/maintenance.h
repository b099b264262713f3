#pragma once
// Small maintenance steps built on the statement runner.
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "db/schema_contract.h"
#include "db/statement_runner.h"

namespace avgcost {

// The two questions to the catalogue. Names' ASCII letters are upper-cased
// first; only fixed names (db/schema_contract.h) come here.
// True when a table of that name exists.
bool TableExists(StatementRunner& runner, std::string_view tableName);
// True when the catalogue has no segment of an index of that name.
bool IndexMissing(StatementRunner& runner, std::string_view indexName);

// A column's type as the catalogue describes it (RDB$FIELDS).
struct ColumnShape {
  int type = 0;            // RDB$FIELD_TYPE: 7 SMALLINT, 8 INTEGER, 16 BIGINT, 10 FLOAT, 27 DOUBLE, 14 CHAR, 37 VARCHAR
  int scale = 0;           // of an exact number
  std::size_t length = 0;  // of a text: in characters
  unsigned bytesPerChar = 1;  // of the text's character set; NONE, OCTETS and ASCII: 1
  bool Text() const { return type == 14 || type == 37; }
};

// The columns of `tables` (fixed names, upper case), by "TABLE.COLUMN".
// A table that does not exist has none.
std::map<std::string, ColumnShape> ReadColumnShapes(StatementRunner& runner, const std::vector<std::string>& tables);
// The columns of the work table of daily averages as EnsureTempDayAvg
// makes it, by "TABLE.COLUMN".
std::map<std::string, ColumnShape> TempDayAvgShapes();

// Makes sure the work table of daily averages and its lookup index exist.
void EnsureTempDayAvg(StatementRunner& runner);

// EnsureTempDayAvg, then empties the table. The delete runs also when the
// check or the creation failed; the first error is passed on after it,
// unless the delete fails too.
void PrepareTempDayAvg(StatementRunner& runner);

// The seven stock triggers (contract::kStockTriggers) that a run switches
// off while it rewrites costs.
class TriggerSuspension {
 public:
  // Each stops at the first failing statement.
  static void Suspend(StatementRunner& runner);
  static void Resume(StatementRunner& runner);
};

}  // namespace avgcost
