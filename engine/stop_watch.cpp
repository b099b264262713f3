/*
 * A watching thread sleeps until the stop flag is set, then every 50 ms cancels the running
 * statement or, after kAbortAfter, tries to drop the attachment.
 */
#include "engine/stop_watch.h"

namespace avgcost {

StopWatch::StopWatch(Connection& connection, const std::atomic<bool>& stop, const std::atomic<bool>& uncancellable)
    : connection_(connection),
      stop_(stop),
      uncancellable_(uncancellable),
      thread_([this](WatchThread& thread) { Watch(thread); }) {}

void StopWatch::Watch(WatchThread& thread) {
  while (!stop_.load())
    if (!thread.WaitFor(std::chrono::hours(24))) return;
  const auto stoppedAt = WatchThread::Clock::now();
  bool aborted = false;
  do {
    // Still goes through the wait below, so a protected stretch only postpones the cancelling.
    if (uncancellable_.load()) continue;
    if (!aborted && WatchThread::Clock::now() - stoppedAt >= kAbortAfter)
      aborted = connection_.AbortAttachment(kCancelAfter);
    else
      connection_.CancelRunningStatement(kCancelAfter);
  } while (thread.WaitFor(std::chrono::milliseconds(50)));
}

}  // namespace avgcost
