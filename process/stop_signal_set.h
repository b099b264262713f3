#pragma once
// The signals that ask a run to stop: SIGINT, SIGTERM and SIGHUP. Both front
// ends block them in every thread before the database client starts, whose
// own handlers would shut the embedded engine down under the run, and then
// read them each in its own way (a signalfd, a sigwait thread).
#include <pthread.h>

#include <csignal>
#include <system_error>

namespace avgcost {

inline sigset_t StopSignalSet() {
  sigset_t set;
  sigemptyset(&set);
  sigaddset(&set, SIGINT);
  sigaddset(&set, SIGTERM);
  sigaddset(&set, SIGHUP);
  return set;
}

// Blocks them in the calling thread and so in every thread it starts later.
inline void BlockStopSignals() {
  const sigset_t set = StopSignalSet();
  if (const int error = pthread_sigmask(SIG_BLOCK, &set, nullptr); error != 0)
    throw std::system_error(error, std::generic_category(), "blocking SIGINT, SIGTERM and SIGHUP");
}

}  // namespace avgcost
