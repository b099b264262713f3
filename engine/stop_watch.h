#pragma once
// Sees a stop through while a run's statements go on. A statement that has
// been in the engine a while (a lock wait, a long scan) is cancelled; a
// short one ends by itself and the run sees the stop between statements.
// Should the run still be going some seconds after the stop, the
// attachment is dropped: the run then ends as for a lost connection. The
// closing block is never touched.
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

#include "db/connection.h"

namespace avgcost {

class StopWatch {
 public:
  static constexpr std::chrono::milliseconds kCancelAfter{200};
  static constexpr std::chrono::seconds kAbortAfter{10};

  StopWatch(Connection& connection, const std::atomic<bool>& stop, const std::atomic<bool>& closing);
  ~StopWatch();  // ends the watch and waits for it
  StopWatch(const StopWatch&) = delete;
  StopWatch& operator=(const StopWatch&) = delete;

  // The stop flag was set: start watching now.
  void Wake();

 private:
  void Watch();

  Connection& connection_;
  const std::atomic<bool>& stop_;
  const std::atomic<bool>& closing_;
  std::mutex mutex_;
  std::condition_variable wake_;
  bool done_ = false;
  std::thread thread_;
};

}  // namespace avgcost
