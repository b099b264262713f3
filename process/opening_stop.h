#pragma once
// A stop signal while the database opens ends a program that reads the
// signals itself (they are blocked): nothing was written yet, and an opening
// that may never end is not worth waiting for. Given to the database layer
// as its way of waiting (SetOpeningWaitPolicy) by a front end whose own
// reader of the signals cannot run during the opening.
#include <pthread.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <ctime>
#include <functional>
#include <string>
#include <thread>

#include "process/stop_signal_set.h"

namespace avgcost {

inline constexpr int kExitStoppedWhileOpening = 130;

inline void StoppedWhileOpening(const std::string& database) {
  std::fprintf(stderr, "Stopped while the database %s was opening; nothing was changed.\n", database.c_str());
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
