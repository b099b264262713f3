#include "db/opening_watch.h"

#include <unistd.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <ctime>

#include "db/connection_settings.h"
#include "process/stop_signal_set.h"

namespace avgcost {
namespace {

constexpr auto kFirstNotice = std::chrono::seconds(10);
constexpr auto kNoticeEvery = std::chrono::seconds(30);
constexpr int kExitStopped = 130;  // as the front ends end on a stop

std::function<void(const std::string&)>& Sink() {
  static std::function<void(const std::string&)> sink;
  return sink;
}

// The program reads the stop signals itself (they are blocked): from now
// on this thread takes them too.
bool StopSignalsBlocked() {
  sigset_t current;
  if (pthread_sigmask(SIG_BLOCK, nullptr, &current) != 0) return false;
  const sigset_t stops = StopSignalSet();
  for (int signal : {SIGINT, SIGTERM, SIGHUP})
    if (sigismember(&stops, signal) == 1 && sigismember(&current, signal) != 1) return false;
  return true;
}

std::string LockFolder() {
  const char* folder = std::getenv("FIREBIRD_LOCK");
  return folder && *folder ? folder : "/tmp/firebird";
}

}  // namespace

void SetOpeningNoticeSink(std::function<void(const std::string&)> sink) { Sink() = std::move(sink); }

std::string OpeningNotice(const std::string& database, long long seconds) {
  std::string line = "Opening the database " + database + " has taken " + std::to_string(seconds) + " s: ";
  if (IsEmbeddedDatabase(database))
    return line + "it waits for the embedded engine's shared lock files in " + LockFolder() +
           ", which a program that hangs (or died) holding them keeps locked; see \"When embedded programs hang\" "
           "in the README.";
  return line + "it waits for the server to answer.";
}

OpeningWatch::OpeningWatch(std::string database) : database_(std::move(database)) {
  thread_ = std::thread([this] { Watch(); });
}

OpeningWatch::~OpeningWatch() {
  {
    std::lock_guard lock(mutex_);
    finished_ = true;
  }
  done_.notify_all();
  thread_.join();
}

void OpeningWatch::Watch() {
  const auto start = std::chrono::steady_clock::now();
  const bool takeStops = StopSignalsBlocked();
  const sigset_t stops = StopSignalSet();
  std::unique_lock lock(mutex_);
  auto next = start + kFirstNotice;
  for (;;) {
    if (done_.wait_until(lock, next, [this] { return finished_; })) return;
    if (std::chrono::steady_clock::now() < next) continue;
    const auto waited = std::chrono::duration_cast<std::chrono::seconds>(next - start).count();
    const std::string line = OpeningNotice(database_, waited);
    std::fprintf(stderr, "%s\n", line.c_str());
    if (Sink()) Sink()(line);
    next += kNoticeEvery;
    if (!takeStops) continue;
    // Until the next line: a second at a time, looking for a stop.
    while (!finished_ && std::chrono::steady_clock::now() < next) {
      lock.unlock();
      const timespec second{1, 0};
      const int signal = sigtimedwait(&stops, nullptr, &second);
      lock.lock();
      if (signal > 0 && finished_) kill(getpid(), signal);  // just opened: the front end takes it
      if (signal > 0 && !finished_) {
        std::fprintf(stderr, "Stopped while the database %s was opening; nothing was changed.\n", database_.c_str());
        std::fflush(stderr);
        _exit(kExitStopped);
      }
    }
    if (finished_) return;
  }
}

}  // namespace avgcost
