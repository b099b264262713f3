#include "engine/run_guard.h"

#include <unistd.h>

#include <algorithm>

#include "db/db_error.h"
#include "db/maintenance.h"
#include "engine/calendar.h"
#include "engine/reset_run.h"
#include "settings/text.h"

namespace avgcost {
namespace {

constexpr const char* kMark = "AVGCOST_RESET";

std::string Refusal(const std::string& other) {
  return "Another average cost reset is running on this database" + (other.empty() ? "" : " (" + other + ")") +
         ". Nothing was changed; try again when it has finished.";
}

// What an administrator does once when a user may not make the table.
std::string TableProblem(const std::string& user, const std::string& cause) {
  return std::string("The table ") + RunGuard::kTable +
         ", which keeps two resets from running at once, cannot be made or used by the database user " + user +
         ": " + cause +
         "\nAn administrator (SYSDBA or the database owner) must create it once, or run one reset as a user "
         "allowed to create tables:\n"
         "  CREATE TABLE AVGCOST_RUN_LOCK (ID INTEGER NOT NULL PRIMARY KEY, HOLDER VARCHAR(200));\n"
         "  INSERT INTO AVGCOST_RUN_LOCK (ID) VALUES (1);\n"
         "  GRANT ALL ON AVGCOST_RUN_LOCK TO PUBLIC;\n"
         "Nothing was changed.";
}

}  // namespace

RunGuard::RunGuard(ConnectionSettings settings) : lock_([&] {
    // A second run is refused at once, never queued behind the first.
    settings.waitOnLocks = false;
    return settings;
  }()) {}

RunGuard::~RunGuard() {
  try {
    Release();
  } catch (...) {
  }
}

void RunGuard::MakeLockRow() {
  StatementRunner runner(lock_);
  runner.Query({"SELECT COUNT(*) AS N FROM RDB$RELATIONS WHERE RDB$RELATION_NAME = 'AVGCOST_RUN_LOCK'"});
  if (runner.FieldValue("N") == 0) {
    try {
      runner.Execute({"CREATE TABLE AVGCOST_RUN_LOCK (ID INTEGER NOT NULL PRIMARY KEY, HOLDER VARCHAR(200))"});
      // Every user of the database must be able to take the lock.
      runner.Execute({"GRANT ALL ON AVGCOST_RUN_LOCK TO PUBLIC"});
    } catch (const ConnectionLostError&) {
      throw;
    } catch (const DbError&) {
      // Another run may have made it at the same moment.
      runner.Query({"SELECT COUNT(*) AS N FROM RDB$RELATIONS WHERE RDB$RELATION_NAME = 'AVGCOST_RUN_LOCK'"});
      if (runner.FieldValue("N") == 0) throw;
    }
  }
  runner.Query({"SELECT COUNT(*) AS N FROM AVGCOST_RUN_LOCK WHERE ID = 1"});
  if (runner.FieldValue("N") != 0) return;
  try {
    runner.Execute({"INSERT INTO AVGCOST_RUN_LOCK (ID) VALUES (1)"});
  } catch (const ConnectionLostError&) {
    throw;
  } catch (const DbError&) {
    runner.Query({"SELECT COUNT(*) AS N FROM AVGCOST_RUN_LOCK WHERE ID = 1"});
    if (runner.FieldValue("N") == 0) throw;
  }
}

bool RunGuard::TryClaim() {
  if (claimed_) return true;
  try {
    MakeLockRow();
    lock_.BeginWork();
    StatementRunner runner(lock_);
    const std::string stamp = "pid " + std::to_string(getpid()) + ", started " + FormatYmd(Today());
    runner.Execute({"UPDATE AVGCOST_RUN_LOCK SET HOLDER = :HOLDER WHERE ID = 1"}, {{"HOLDER", stamp}});
    // Only for the refusal message of a user allowed to see this attachment.
    runner.Query({"SELECT RDB$SET_CONTEXT('USER_SESSION', :MARK, :STAMP || ', user ' || CURRENT_USER)",
                  "  FROM RDB$DATABASE"},
                 {{"MARK", std::string(kMark)}, {"STAMP", stamp}});
  } catch (const LockConflictError&) {
    lock_.RollbackWork();
    return false;
  } catch (const ConnectionLostError&) {
    throw;
  } catch (const ConnectError&) {
    throw;
  } catch (const DbError& e) {
    lock_.RollbackWork();
    throw RunError(TableProblem(lock_.Settings().userName, e.what()));
  }
  claimed_ = true;
  return true;
}

void RunGuard::Claim() {
  if (!TryClaim()) throw RunError(Refusal(OtherRun()));
}

void RunGuard::Release() {
  claimed_ = false;
  lock_.Close();  // rolls the lock's transaction back and detaches
}

std::string RunGuard::OtherRun() {
  try {
    StatementRunner runner(lock_);
    // The monitoring snapshot lives as long as the transaction: start afresh.
    if (!lock_.InWork()) lock_.Checkpoint();
    runner.Query({"SELECT A.MON$ATTACHMENT_ID, V.MON$VARIABLE_VALUE, A.MON$REMOTE_ADDRESS, A.MON$REMOTE_PROCESS",
                  "  FROM MON$CONTEXT_VARIABLES V JOIN MON$ATTACHMENTS A ON A.MON$ATTACHMENT_ID = V.MON$ATTACHMENT_ID",
                  " WHERE V.MON$VARIABLE_NAME = :MARK AND V.MON$ATTACHMENT_ID <> CURRENT_CONNECTION"},
                 {{"MARK", std::string(kMark)}});
    if (runner.FieldIsNull(0)) return {};
    std::string who = "attachment " + runner.FieldText(0) + ", " + runner.FieldText(1);
    if (!runner.FieldIsNull("MON$REMOTE_ADDRESS")) who += ", from " + runner.FieldText("MON$REMOTE_ADDRESS");
    if (!runner.FieldIsNull("MON$REMOTE_PROCESS")) who += ", " + runner.FieldText("MON$REMOTE_PROCESS");
    return who;
  } catch (const DbError&) {
    return {};  // the detail is a courtesy; the lock decides
  }
}

std::vector<std::string> InactiveStockTriggers(Connection& connection) {
  std::vector<std::string> off;
  connection.Query(
      "SELECT RDB$TRIGGER_NAME FROM RDB$TRIGGERS WHERE RDB$TRIGGER_INACTIVE = 1 AND RDB$TRIGGER_NAME IN "
      "('SAL_SUBWTSTORY2', 'SALBK_SUBTRIGGER3', 'SALBK_SUBTRIGGER6', 'POS_SUBUPDATE', 'INSTORAGE_SUBTRIGGER3', "
      "'INSTORAGE_SUBTRIGGER6', 'INSTORAGE_SUBWTSTORY2')",
      {}, [](const std::vector<std::string>&) {},
      [&](std::vector<Value>&& row) { off.push_back(Trim(row[0].AsText())); });
  std::vector<std::string> ordered;
  for (const char* name : TriggerSuspension::kTriggers)
    if (std::find(off.begin(), off.end(), name) != off.end()) ordered.push_back(name);
  return ordered;
}

bool RestoreAbandonedTriggers(StatementRunner& runner, RunObserver& observer, const RunGuard& claimed) {
  if (!claimed.Claimed()) return false;
  const std::vector<std::string> off = InactiveStockTriggers(runner.GetConnection());
  if (off.empty()) return false;
  TriggerSuspension::Resume(runner);
  std::string names;
  for (const auto& name : off) names += (names.empty() ? "" : ", ") + name;
  observer.InfoLine("前次重置未完成，庫存觸發程序已重新啟用 (stock triggers switched on again after an interrupted reset): " +
                    names);
  return true;
}

bool RestoreAbandonedTriggers(StatementRunner& runner, RunObserver& observer) {
  if (InactiveStockTriggers(runner.GetConnection()).empty()) return false;
  RunGuard guard(runner.GetConnection().Settings());
  if (!guard.TryClaim()) return false;  // a live reset has them off on purpose
  return RestoreAbandonedTriggers(runner, observer, guard);
}

}  // namespace avgcost
