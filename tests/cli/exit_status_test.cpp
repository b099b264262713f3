// Which failures a scheduler may retry: another reset running, or an
// embedded file another program holds open.
#include <gtest/gtest.h>

#include <ibase.h>
#include "process/opening_stop.h"

#include <stdexcept>

#include "cli/exit_status.h"
#include "db/db_error.h"
#include "engine/run_busy_error.h"

namespace avgcost {
namespace {

TEST(ExitStatus, TemporaryFailuresAskToTryLater) {
  EXPECT_EQ(FailureStatus(RunBusyError("Another average cost reset is running")), kExitTryLater);
  EXPECT_EQ(FailureStatus(ConnectError("held", {isc_instance_conflict, "08001"})), kExitTryLater);
  EXPECT_EQ(FailureStatus(ConnectError("held", {isc_already_opened, "08001"})), kExitTryLater);

  EXPECT_EQ(FailureStatus(RunError("Cost_Tax holds 7")), kExitRunFailed);
  EXPECT_EQ(FailureStatus(ConnectError("no such file", {isc_io_error, "08001"})), kExitRunFailed);
  EXPECT_EQ(FailureStatus(DbError("other", ErrorCategory::Other, {isc_instance_conflict, ""})), kExitRunFailed);
  EXPECT_EQ(FailureStatus(std::runtime_error("settings")), kExitRunFailed);
}

}  // namespace
}  // namespace avgcost

namespace avgcost {
namespace {

// A stop while a reconnection in the middle of a run opens says what the
// run kept, never that nothing was changed once something was.
TEST(StoppedWhileOpening, SaysWhatTheRunKept) {
  RunWritten written;
  EXPECT_EQ(StoppedWhileOpeningLine("db", written), "Stopped while the database db was opening; nothing was changed.");
  written.wrote = true;
  written.triggersOff = true;
  written.productsKept = 120;
  const std::string line = StoppedWhileOpeningLine("db", written);
  EXPECT_EQ(line.find("nothing was changed"), std::string::npos) << line;
  EXPECT_NE(line.find("120 products were committed before"), std::string::npos) << line;
  EXPECT_NE(line.find("stock triggers are still switched off"), std::string::npos) << line;
  written.triggersOff = false;
  EXPECT_EQ(StoppedWhileOpeningLine("db", written).find("triggers"), std::string::npos);
}

}  // namespace
}  // namespace avgcost
