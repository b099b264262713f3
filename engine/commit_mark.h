#pragma once
// Tells whether a commit whose answer was lost took effect. Each group's
// unit of work writes a mark of its own (a row of the run guard's table)
// just before its commit; should the connection go during the commit, a
// new attachment tries to write the same mark, waiting for the old unit of
// work to end on the server: the mark is there (the group was kept), or it
// is not (the group was undone), or the wait tells nothing (unknown).
#include <cstdint>

#include "db/connection.h"

namespace avgcost {

class CommitMark {
 public:
  enum class Found { Kept, Undone, Unknown };
  // How long the finding out waits for the old unit of work to end.
  static constexpr int kWaitSeconds = 30;

  explicit CommitMark(Connection& connection);
  // Removes every mark (at the start and the end of a run; only the run
  // that holds the guard does this).
  void Clear();
  // Inside the unit of work, just before its commit: a new mark.
  void Write();
  // After the commit met a lost connection: reconnects and looks for the
  // last mark written.
  Found FindOut();

 private:
  Connection& connection_;
  std::int32_t next_;
  std::int32_t last_ = 0;
};

}  // namespace avgcost
