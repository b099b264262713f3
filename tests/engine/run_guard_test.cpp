// The run guard keeps a second run out at every moment, also while it
// renews its transactions so that a run leaves no garbage behind (what
// the renewal saves is a figure of the benchmark: the rerun's time and
// pages written).
#include <gtest/gtest.h>

#include "db/db_error.h"
#include "engine/run_guard.h"
#include "engine_fixture.h"

namespace avgcost::test {
namespace {

class RunGuardTest : public EngineTest {
 protected:
  // A claim of another run, made and let go at once.
  bool OtherClaims() {
    RunGuard other(db.Settings());
    return other.TryClaim();
  }
  // Whether `connection` could take lock row `id` now, without waiting.
  static bool RowFree(Connection& connection, int id) {
    connection.BeginWork();
    try {
      connection.Execute("UPDATE AVGCOST_RUN_LOCK SET HOLDER = 'test' WHERE ID = " + std::to_string(id), {});
    } catch (const LockConflictError&) {
      connection.RollbackWork();
      return false;
    }
    return true;  // held by `connection` until it rolls back
  }
  ConnectionSettings NoWait() {
    ConnectionSettings s = db.Settings();
    s.waitOnLocks = false;
    return s;
  }
};

TEST_F(RunGuardTest, ASecondClaimIsRefusedAtEveryMomentOfARenewal) {
  RunGuard holder(db.Settings());
  ASSERT_TRUE(holder.TryClaim());
  int moments = 0;
  holder.Renew([&] {
    ++moments;
    EXPECT_FALSE(OtherClaims()) << "at moment " << moments;
  });
  EXPECT_EQ(moments, 6);  // row 1, row 2, row 1 again: each let go and taken

  // A claimer holds row 1 just when the holder would take it again, and
  // lets go: the holder keeps row 2 until it has row 1 back.
  Connection claimer(NoWait());
  moments = 0;
  holder.Renew([&] {
    if (++moments == 1) {
      ASSERT_TRUE(RowFree(claimer, 1));
    }
    EXPECT_FALSE(OtherClaims()) << "with a claimer, at moment " << moments;
    if (moments == 2) claimer.RollbackWork();
  });
  EXPECT_EQ(moments, 3);  // row 1 let go, not taken, taken; row 2 kept
  moments = 0;
  holder.Renew([&] {
    ++moments;
    EXPECT_FALSE(OtherClaims()) << "at the next renewal, moment " << moments;
  });
  EXPECT_EQ(moments, 6);
  EXPECT_FALSE(RowFree(claimer, 1));
  EXPECT_FALSE(RowFree(claimer, 2));
  claimer.RollbackWork();

  holder.Release();
  EXPECT_TRUE(OtherClaims());
}

}  // namespace
}  // namespace avgcost::test
