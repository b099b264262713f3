#include "engine/run_guard.h"

#include <unistd.h>

#include "db/maintenance.h"
#include "engine/calendar.h"
#include "engine/reset_run.h"

namespace avgcost {
namespace {

constexpr const char* kMark = "AVGCOST_RESET";

}  // namespace

RunGuard::~RunGuard() {
  try {
    Release();
  } catch (...) {
  }
}

std::string RunGuard::OtherRun() {
  // The monitoring snapshot lives as long as the transaction: start afresh.
  runner_.GetConnection().Checkpoint();
  runner_.Query({"SELECT A.MON$ATTACHMENT_ID, V.MON$VARIABLE_VALUE, A.MON$REMOTE_ADDRESS, A.MON$REMOTE_PROCESS",
                 "  FROM MON$CONTEXT_VARIABLES V JOIN MON$ATTACHMENTS A ON A.MON$ATTACHMENT_ID = V.MON$ATTACHMENT_ID",
                 " WHERE V.MON$VARIABLE_NAME = :MARK AND V.MON$ATTACHMENT_ID <> CURRENT_CONNECTION"},
                {{"MARK", std::string(kMark)}});
  if (runner_.FieldIsNull(0)) return {};
  std::string who = "attachment " + runner_.FieldText(0) + ", " + runner_.FieldText(1);
  if (!runner_.FieldIsNull("MON$REMOTE_ADDRESS")) who += ", from " + runner_.FieldText("MON$REMOTE_ADDRESS");
  if (!runner_.FieldIsNull("MON$REMOTE_PROCESS")) who += ", " + runner_.FieldText("MON$REMOTE_PROCESS");
  return who;
}

void RunGuard::Claim() {
  if (claimed_) return;
  const std::string stamp = "pid " + std::to_string(getpid()) + ", started " + FormatYmd(Today());
  runner_.Query({"SELECT RDB$SET_CONTEXT('USER_SESSION', :MARK, :STAMP) FROM RDB$DATABASE"},
                {{"MARK", std::string(kMark)}, {"STAMP", stamp}});
  claimed_ = true;
  // Two resets starting at the same moment both see the other and both
  // step back; neither runs twice over the other's work.
  if (std::string other = OtherRun(); !other.empty()) {
    Release();
    throw RunError("Another average cost reset is running on this database (" + other +
                   "). Nothing was changed; try again when it has finished.");
  }
}

void RunGuard::Release() {
  if (!claimed_) return;
  claimed_ = false;
  runner_.Query({"SELECT RDB$SET_CONTEXT('USER_SESSION', :MARK, NULL) FROM RDB$DATABASE"},
                {{"MARK", std::string(kMark)}});
}

bool RestoreAbandonedTriggers(StatementRunner& runner, RunObserver& observer) {
  runner.Query({"SELECT COUNT(*) AS OFF_COUNT FROM RDB$TRIGGERS",
                " WHERE RDB$TRIGGER_INACTIVE = 1 AND RDB$TRIGGER_NAME IN ('SAL_SUBWTSTORY2', 'SALBK_SUBTRIGGER3',",
                "   'SALBK_SUBTRIGGER6', 'POS_SUBUPDATE', 'INSTORAGE_SUBTRIGGER3', 'INSTORAGE_SUBTRIGGER6',",
                "   'INSTORAGE_SUBWTSTORY2')"});
  if (runner.FieldValue("OFF_COUNT") == 0) return false;
  RunGuard guard(runner);
  if (!guard.OtherRun().empty()) return false;  // a live reset has them off on purpose
  TriggerSuspension::Resume(runner);
  observer.InfoLine("前次重置未完成，庫存觸發程序已重新啟用 (stock triggers switched on again after an interrupted reset)");
  return true;
}

}  // namespace avgcost
