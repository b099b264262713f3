#include "db/maintenance.h"

#include <exception>
#include <string>

#include "db/named_parameters.h"

namespace avgcost {

bool IndexMissing(StatementRunner& runner, std::string_view indexName) {
  runner.Query({"SELECT RDB$INDEX_NAME FROM RDB$INDEX_SEGMENTS ",
                " WHERE RDB$INDEX_NAME = '" + UpperAscii(indexName) + "'"});
  return runner.FieldIsNull("RDB$INDEX_NAME");
}

void PrepareTempDayAvg(StatementRunner& runner) {
  std::exception_ptr failure;
  try {
    runner.Query({"select RDB$RELATION_NAME from rdb$relations WHERE RDB$RELATION_NAME = 'TEMP_DAYAVG' "});
    if (runner.FieldIsNull(0)) {
      runner.Execute({"CREATE TABLE TEMP_DAYAVG (", "  PROD_ID VARCHAR(20) , ", "  CHG_DATE VARCHAR(10), ",
                      "  AVG_COST DOUBLE PRECISION ", ")"});
    }
    // Every purchase row deletes its product's day: without an index that
    // scans the whole table, and a run slows down as the table fills.
    if (IndexMissing(runner, "IDX_TEMP_DAYAVG"))
      runner.Execute({"CREATE INDEX IDX_TEMP_DAYAVG ON TEMP_DAYAVG (PROD_ID, CHG_DATE)"});
  } catch (...) {
    failure = std::current_exception();
  }
  runner.Execute({"DELETE FROM TEMP_DAYAVG "});  // its own error wins
  if (failure) std::rethrow_exception(failure);
}

namespace {
void SwitchTriggers(StatementRunner& runner, const char* state) {
  for (const char* name : TriggerSuspension::kTriggers)
    runner.Execute({std::string("ALTER TRIGGER ") + name + " " + state + ";"});
}
}  // namespace

void TriggerSuspension::Suspend(StatementRunner& runner) { SwitchTriggers(runner, "INACTIVE"); }
void TriggerSuspension::Resume(StatementRunner& runner) { SwitchTriggers(runner, "ACTIVE"); }

}  // namespace avgcost
