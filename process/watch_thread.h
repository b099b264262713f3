#pragma once
// A thread that watches something for as long as its owner lives: it sleeps
// until a deadline or a wake-up, looks, and sleeps again; the owner's end
// asks it to finish and waits for it. The stop watch of a run and the watch
// of a slow opening are both one.
#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <stop_token>
#include <thread>

namespace avgcost {

class WatchThread {
 public:
  using Clock = std::chrono::steady_clock;

  // Runs `body` on a thread of its own. The body waits with WaitUntil and
  // returns once WaitUntil answers false.
  explicit WatchThread(std::function<void(WatchThread&)> body)
      : body_(std::move(body)), thread_([this](std::stop_token) { body_(*this); }) {}
  // Asks the body to end and waits for it.
  ~WatchThread() {
    thread_.request_stop();
    thread_.join();
  }
  WatchThread(const WatchThread&) = delete;
  WatchThread& operator=(const WatchThread&) = delete;

  // Wakes a waiting body at once (or makes its next wait return at once).
  void Wake() {
    {
      std::lock_guard lock(mutex_);
      woken_ = true;
    }
    wake_.notify_all();
  }

  // Sleeps until `deadline` or a Wake. False when the owner is ending: the
  // body should return.
  bool WaitUntil(Clock::time_point deadline) {
    std::unique_lock lock(mutex_);
    const std::stop_token ending = thread_.get_stop_token();
    wake_.wait_until(lock, ending, deadline, [&] { return woken_; });
    woken_ = false;
    return !ending.stop_requested();
  }
  bool WaitFor(Clock::duration span) { return WaitUntil(Clock::now() + span); }

 private:
  std::function<void(WatchThread&)> body_;
  std::mutex mutex_;
  std::condition_variable_any wake_;
  bool woken_ = false;
  std::jthread thread_;  // last: it starts once everything above exists
};

}  // namespace avgcost
