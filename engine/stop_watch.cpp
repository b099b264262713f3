#include "engine/stop_watch.h"

namespace avgcost {

StopWatch::StopWatch(Connection& connection, const std::atomic<bool>& stop, const std::atomic<bool>& closing)
    : connection_(connection), stop_(stop), closing_(closing), thread_([this] { Watch(); }) {}

StopWatch::~StopWatch() {
  {
    std::lock_guard lock(mutex_);
    done_ = true;
  }
  wake_.notify_all();
  thread_.join();
}

void StopWatch::Wake() {
  { std::lock_guard lock(mutex_); }  // a watch about to wait sees the flag
  wake_.notify_all();
}

void StopWatch::Watch() {
  std::unique_lock lock(mutex_);
  wake_.wait(lock, [&] { return done_ || stop_.load(); });
  const auto stoppedAt = std::chrono::steady_clock::now();
  bool aborted = false;
  while (!done_) {
    if (!closing_.load()) {
      if (!aborted && std::chrono::steady_clock::now() - stoppedAt >= kAbortAfter) {
        connection_.AbortAttachment();
        aborted = true;
      } else {
        connection_.CancelRunningStatement(kCancelAfter);
      }
    }
    wake_.wait_for(lock, std::chrono::milliseconds(50), [&] { return done_; });
  }
}

}  // namespace avgcost
