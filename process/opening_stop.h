#pragma once
// A stop signal while the database opens ends a program that reads the
// signals itself (they are blocked): nothing was written yet, and an opening
// that may never end is not worth waiting for. Given to the database layer
// as its way of waiting (SetOpeningWaitPolicy) by a front end whose own
// reader of the signals cannot run during the opening.
#include <pthread.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <csignal>
#include <cstddef>
#include <cstdio>
#include <ctime>
#include <functional>
#include <string>
#include <thread>

#include "process/stop_signal_set.h"

namespace avgcost {

inline constexpr int kExitStoppedWhileOpening = 130;

// What the run of this process has written so far. An opening can also
// come in the middle of a run (a reconnection after a lost connection):
// a program that ends there says what was kept, not that nothing was.
struct RunWritten {
  std::atomic<bool> wrote{false};  // the run has changed the database
  std::atomic<std::size_t> productsKept{0};
  std::atomic<bool> triggersOff{false};
  void Clear() {
    wrote.store(false);
    productsKept.store(0);
    triggersOff.store(false);
  }
};
inline RunWritten& WrittenByTheRun() {
  static RunWritten written;
  return written;
}

inline std::string StoppedWhileOpeningLine(const std::string& database, const RunWritten& written) {
  if (!written.wrote.load()) return "Stopped while the database " + database + " was opening; nothing was changed.";
  std::string line = "Stopped while the database " + database + " was being opened again in the middle of the run: " +
                     std::to_string(written.productsKept.load()) +
                     " products were committed before and keep their new costs; the others keep their old ones.";
  if (written.triggersOff.load())
    line +=
        " The stock triggers are still switched off; the next run, or the next start of either program, "
        "switches them on again.";
  return line + " Run the reset again to finish it.";
}

inline void StoppedWhileOpening(const std::string& database) {
  const std::string line = StoppedWhileOpeningLine(database, WrittenByTheRun()) + "\n";
  std::fputs(line.c_str(), stderr);
  std::fflush(stderr);
  _exit(kExitStoppedWhileOpening);
}

// Waits up to `span` for a stop signal on this thread.
inline void EndOnStopSignalWhileOpening(const std::string& database, std::chrono::milliseconds span,
                                        const std::function<bool()>& opened) {
  sigset_t current;
  const sigset_t stops = StopSignalSet();
  bool blocked = pthread_sigmask(SIG_BLOCK, nullptr, &current) == 0;
  for (int signal : {SIGINT, SIGTERM, SIGHUP}) blocked = blocked && sigismember(&current, signal) == 1;
  if (!blocked) {  // the signals are someone else's: only wait
    std::this_thread::sleep_for(span);
    return;
  }
  const timespec wait{static_cast<time_t>(span.count() / 1000), static_cast<long>(span.count() % 1000) * 1000000L};
  const int signal = sigtimedwait(&stops, nullptr, &wait);
  if (signal <= 0) return;
  if (opened()) {
    kill(getpid(), signal);  // just opened: the program's own reader takes it
    return;
  }
  StoppedWhileOpening(database);
}

}  // namespace avgcost
