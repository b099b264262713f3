#include "engine/run_guard.h"

#include <unistd.h>

#include <algorithm>

#include "db/db_error.h"
#include "db/maintenance.h"
#include "db/own_table.h"
#include "engine/calendar.h"
#include "engine/run_busy_error.h"
#include "engine/run_error.h"
#include "settings/big5.h"
#include "settings/text.h"

namespace avgcost {
namespace {

constexpr const char* kMark = "AVGCOST_RESET";
const std::string kLockTable = RunGuard::kTable;
const std::string kCreateLockTable =
    "CREATE TABLE " + kLockTable + " (ID INTEGER NOT NULL PRIMARY KEY, HOLDER VARCHAR(200))";
const std::string kInsertLockRow = "INSERT INTO " + kLockTable + " (ID) VALUES (1)";
const std::string kInsertSecondLockRow = "INSERT INTO " + kLockTable + " (ID) VALUES (2)";
// Every user of the database must be able to take the lock.
const std::string kGrantLockTable = "GRANT ALL ON " + kLockTable + " TO PUBLIC";

const OwnTable& LockTable() {
  static const OwnTable table{kLockTable, {"ID", "HOLDER"}, kCreateLockTable, {}, {}, true, {kGrantLockTable}};
  return table;
}

std::string Refusal(const std::string& other) {
  return "Another average cost reset is running on this database" + (other.empty() ? "" : " (" + other + ")") +
         ". Nothing was changed; try again when it has finished.";
}

// What an administrator does once when a user may not make the table.
std::string TableProblem(const std::string& user, const std::string& cause) {
  return "The table " + kLockTable +
         ", which keeps two resets from running at once, cannot be made or used by the database user " + user + ": " +
         cause +
         "\nAn administrator (SYSDBA or the database owner) must create it once, or run one reset as a user "
         "allowed to create tables:\n  " +
         kCreateLockTable + ";\n  " + kInsertLockRow + ";\n  " + kInsertSecondLockRow + ";\n  " + kGrantLockTable +
         ";\nNothing was changed.";
}

}  // namespace

namespace {

// A second run is refused at once, never queued behind the first.
ConnectionSettings NoWait(ConnectionSettings settings) {
  settings.waitOnLocks = false;
  return settings;
}

}  // namespace

RunGuard::RunGuard(ConnectionSettings settings) : rows_{Connection(NoWait(settings)), Connection(NoWait(settings))} {}

RunGuard::~RunGuard() {
  try {
    Release();
  } catch (...) {
  }
}

namespace {

// Runs `make` unless `present` finds the thing there already. A
// failing `make` is no failure when another run made the thing at the same
// moment.
template <class Present, class Make>
void MakeUnlessPresent(Present present, Make make) {
  if (present()) return;
  try {
    make();
  } catch (const ConnectionLostError&) {
    throw;
  } catch (const DbError&) {
    if (!present()) throw;
  }
}

}  // namespace

void RunGuard::MakeLockRows() {
  Connection& lock = rows_[0];
  StatementRunner runner(lock);
  // The table with its key and grant in one transaction; one an
  // interrupted making left half made is made again.
  MakeUnlessPresent([&] { return InspectOwnTable(lock, LockTable()) == OwnTableState::Whole; },
                    [&] { EnsureOwnTable(lock, LockTable()); });
  for (const std::string* insert : {&kInsertLockRow, &kInsertSecondLockRow}) {
    const std::string id = insert == &kInsertLockRow ? "1" : "2";
    MakeUnlessPresent(
        [&] {
          runner.Query({"SELECT COUNT(*) AS N FROM " + kLockTable + " WHERE ID = " + id});
          return runner.FieldValue("N") != 0;
        },
        [&] { runner.Execute({*insert}); });
  }
}

bool RunGuard::TakeRow(int row) {
  Connection& connection = rows_[row];
  try {
    connection.BeginWork();
    StatementRunner runner(connection);
    runner.Execute({"UPDATE " + kLockTable + " SET HOLDER = :HOLDER WHERE ID = " + std::to_string(row + 1)},
                   {{"HOLDER", ToBig5(stamp_)}});
  } catch (const LockConflictError&) {
    connection.RollbackWork();
    return false;
  }
  return true;
}

bool RunGuard::TryClaim() {
  if (claimed_) return true;
  stamp_ = "pid " + std::to_string(getpid()) + ", started " + FormatYmd(Today());
  try {
    MakeLockRows();
    // Row 1, then row 2: a holder always holds one of them (Renew), so
    // whoever gets both knows that no other run holds the lock.
    if (!TakeRow(0)) return false;
    if (!TakeRow(1)) {
      rows_[0].RollbackWork();
      return false;
    }
    // Only for the refusal message of a user allowed to see this
    // attachment, and so that the run counts both as its own.
    for (Connection& connection : rows_) {
      StatementRunner runner(connection);
      runner.Query(
          {"SELECT RDB$SET_CONTEXT('USER_SESSION', :MARK, :STAMP || ', user ' || CURRENT_USER)", "  FROM RDB$DATABASE"},
          {{"MARK", ToBig5(kMark)}, {"STAMP", ToBig5(stamp_)}});
    }
  } catch (const ConnectionLostError&) {
    throw;
  } catch (const ConnectError&) {
    throw;
  } catch (const DbError& e) {
    for (Connection& connection : rows_) connection.RollbackWork();
    if (e.ReadOnlyDatabase()) throw RunError(ReadOnlyDatabaseText(rows_[0].Settings().database));
    throw RunError(TableProblem(rows_[0].Settings().userName, e.what()));
  }
  claimed_ = true;
  held_[0] = held_[1] = true;
  return true;
}

void RunGuard::Renew(const std::function<void()>& between) {
  if (!claimed_) return;
  // Each row's transaction ends only while the other row is held, so the
  // lock is never free; a row a claimer holds for a moment is taken again
  // at the next renewal. Row 1 twice: the transaction taken first began
  // while the other's old one was still open, and the engine keeps what
  // that one could see until every transaction begun beside it has ended.
  for (int row : {0, 1, 0}) {
    const int other = 1 - row;
    if (held_[row] && !held_[other]) continue;
    try {
      if (held_[row]) {
        held_[row] = false;
        rows_[row].RollbackWork();
        if (between) between();
      }
      held_[row] = TakeRow(row);
    } catch (const DbError&) {
      held_[row] = false;  // the other row still keeps other runs out
    }
    if (between) between();
  }
}

void RunGuard::Claim() {
  if (!TryClaim()) throw RunBusyError(Refusal(OtherRun()));
}

void RunGuard::Release() {
  claimed_ = false;
  held_[0] = held_[1] = false;
  for (Connection& connection : rows_) connection.Close();  // rolls the lock's transaction back and detaches
}

std::string RunGuard::OtherRun() {
  try {
    Connection& lock = rows_[0];
    StatementRunner runner(lock);
    // The monitoring snapshot lives as long as the transaction: start afresh.
    if (!lock.InWork()) lock.Checkpoint();
    runner.Query({"SELECT A.MON$ATTACHMENT_ID, V.MON$VARIABLE_VALUE, A.MON$REMOTE_ADDRESS, A.MON$REMOTE_PROCESS",
                  "  FROM MON$CONTEXT_VARIABLES V JOIN MON$ATTACHMENTS A ON A.MON$ATTACHMENT_ID = V.MON$ATTACHMENT_ID",
                  " WHERE V.MON$VARIABLE_NAME = :MARK AND V.MON$ATTACHMENT_ID <> CURRENT_CONNECTION"},
                 {{"MARK", ToBig5(kMark)}});
    if (runner.FieldIsNull(0)) return {};
    auto field = [&](auto column) { return FromBig5(runner.FieldText(column)); };
    std::string who = "attachment " + field(0) + ", " + field(1);
    if (!runner.FieldIsNull("MON$REMOTE_ADDRESS")) who += ", from " + field("MON$REMOTE_ADDRESS");
    if (!runner.FieldIsNull("MON$REMOTE_PROCESS")) who += ", " + field("MON$REMOTE_PROCESS");
    return who;
  } catch (const DbError&) {
    return {};  // the detail is a courtesy; the lock decides
  }
}

std::vector<std::string> InactiveStockTriggers(Connection& connection) {
  std::string names;
  for (const char* name : contract::kStockTriggers) names += std::string(names.empty() ? "" : ", ") + "'" + name + "'";
  std::vector<std::string> off;
  connection.Query(
      "SELECT RDB$TRIGGER_NAME FROM RDB$TRIGGERS WHERE RDB$TRIGGER_INACTIVE = 1 AND RDB$TRIGGER_NAME IN (" + names +
          ")",
      {}, [](const std::vector<std::string>&) {},
      [&](std::vector<Value>&& row) { off.push_back(Trim(FromBig5(row[0].AsText()))); });
  std::vector<std::string> ordered;
  for (const char* name : contract::kStockTriggers)
    if (std::find(off.begin(), off.end(), name) != off.end()) ordered.emplace_back(name);
  return ordered;
}

bool RestoreAbandonedTriggers(StatementRunner& runner, RunObserver& observer, const RunGuard& claimed) {
  if (!claimed.Claimed()) return false;
  const std::vector<std::string> off = InactiveStockTriggers(runner.GetConnection());
  if (off.empty()) return false;
  TriggerSuspension::Resume(runner);
  std::string names;
  for (const auto& name : off) names += (names.empty() ? "" : ", ") + name;
  observer.InfoLine(
      "前次重置未完成，庫存觸發程序已重新啟用 (stock triggers switched on again after an interrupted reset): " + names);
  return true;
}

bool RestoreAbandonedTriggers(StatementRunner& runner, RunObserver& observer) {
  if (InactiveStockTriggers(runner.GetConnection()).empty()) return false;
  RunGuard guard(runner.GetConnection().Settings());
  if (!guard.TryClaim()) return false;  // a live reset has them off on purpose
  return RestoreAbandonedTriggers(runner, observer, guard);
}

}  // namespace avgcost
