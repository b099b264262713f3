#pragma once
// Small maintenance steps built on the statement runner.
#include <string_view>

#include "db/schema_contract.h"
#include "db/statement_runner.h"

namespace avgcost {

// The two questions to the catalogue. Names' ASCII letters are upper-cased
// first; only fixed names (db/schema_contract.h) come here.
// True when a table of that name exists.
bool TableExists(StatementRunner& runner, std::string_view tableName);
// True when the catalogue has no segment of an index of that name.
bool IndexMissing(StatementRunner& runner, std::string_view indexName);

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
