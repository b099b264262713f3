#pragma once
// Small maintenance steps built on the statement runner.
#include <string_view>

#include "db/statement_runner.h"

namespace avgcost {

// True when the catalogue has no segment of an index of that name (the
// name's ASCII letters are upper-cased first). Only fixed names come here.
bool IndexMissing(StatementRunner& runner, std::string_view indexName);

// Makes sure the work table of daily averages and its lookup index exist,
// then empties it. The
// delete runs also when the check or the creation failed; the first error
// is passed on after it, unless the delete fails too.
void PrepareTempDayAvg(StatementRunner& runner);

// The seven stock triggers that a run switches off while it rewrites costs.
class TriggerSuspension {
 public:
  static constexpr const char* kTriggers[7] = {
      "SAL_SUBWTSTORY2",       "SALBK_SUBTRIGGER3",     "SALBK_SUBTRIGGER6",    "POS_SUBUPDATE",
      "INSTORAGE_SUBTRIGGER3", "INSTORAGE_SUBTRIGGER6", "INSTORAGE_SUBWTSTORY2"};

  // Each stops at the first failing statement.
  static void Suspend(StatementRunner& runner);
  static void Resume(StatementRunner& runner);
};

}  // namespace avgcost
