#pragma once
// Sees a stop through while a run's statements go on. A statement that has
// been in the engine a while (a lock wait, a long scan) is cancelled; a
// short one ends by itself and the run sees the stop between statements.
// Should a statement still be in the engine some seconds after the stop,
// the attachment is dropped: the run then ends as for a lost connection,
// which it knows it asked for. A clean-up (the triggers switched on, the
// closing block) and a commit are never touched.
#include <atomic>
#include <chrono>

#include "db/connection.h"
#include "process/watch_thread.h"

namespace avgcost {

class StopWatch {
 public:
  static constexpr std::chrono::milliseconds kCancelAfter{200};
  static constexpr std::chrono::seconds kAbortAfter{10};

  // `stop` asks the run to stop; while `uncancellable` is set nothing is
  // cancelled.
  StopWatch(Connection& connection, const std::atomic<bool>& stop, const std::atomic<bool>& uncancellable);

  // The stop flag was set: start watching now.
  void Wake() { thread_.Wake(); }

 private:
  void Watch(WatchThread& thread);

  Connection& connection_;
  const std::atomic<bool>& stop_;
  const std::atomic<bool>& uncancellable_;
  WatchThread thread_;  // last: it reads the members above
};

}  // namespace avgcost
