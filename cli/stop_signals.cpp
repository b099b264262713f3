#include "cli/stop_signals.h"

#include <pthread.h>
#include <unistd.h>

#include <atomic>
#include <csignal>
#include <cstring>
#include <mutex>
#include <thread>

#include "cli/batch_options.h"
#include "db/opening_watch.h"
#include "engine/reset_run.h"
#include "process/opening_stop.h"
#include "process/stop_signal_set.h"

namespace avgcost::stop_signals {
namespace {

enum class Phase { BeforeOpening, Opening, InRun, AfterRun };

std::mutex g_mutex;
Phase g_phase = Phase::BeforeOpening;
ResetRun* g_run = nullptr;
std::atomic<bool> g_requested{false};
std::atomic<unsigned> g_requests{0};

void Deliver() {
  ++g_requests;
  g_requested.store(true);
  std::lock_guard lock(g_mutex);
  switch (g_phase) {
    case Phase::BeforeOpening: {
      // Still reading settings: the database engine has not been entered,
      // nothing is written yet, so end now.
      [[maybe_unused]] ssize_t n = write(STDERR_FILENO, kStoppedBeforeRunLine, sizeof kStoppedBeforeRunLine - 1);
      _exit(kExitStopped);
    }
    case Phase::Opening:
      // The embedded engine may hold a mutex of the lock files this very
      // moment; a process ending there can hang every later embedded
      // attachment on the machine. The request is remembered: the program
      // ends cleanly once the opening returns, and an opening that hangs
      // ends through the opening watch's policy below.
      break;
    case Phase::InRun:
      if (g_run) g_run->RequestStop();
      break;
    case Phase::AfterRun:
      break;
  }
}

}  // namespace

void Install() {
  signal(SIGPIPE, SIG_IGN);
  BlockStopSignals();
  // A stop while a reconnection in the run waits on an opening that may
  // never end: the run cannot see it, so the program ends here.
  SetOpeningWaitPolicy(
      [](const std::string& database, std::chrono::milliseconds span, const std::function<bool()>& opened) {
        const auto until = std::chrono::steady_clock::now() + span;
        while (std::chrono::steady_clock::now() < until && !g_requested.load())
          std::this_thread::sleep_for(std::chrono::milliseconds(50));
        if (g_requested.load() && !opened()) StoppedWhileOpening(database);
      });
  std::thread([set = StopSignalSet()] {
    for (;;) {
      int signal = 0;
      if (sigwait(&set, &signal) == 0) Deliver();
    }
  }).detach();
}

void OpeningBegins() {
  std::lock_guard lock(g_mutex);
  if (g_phase == Phase::BeforeOpening) g_phase = Phase::Opening;
}

void Attach(ResetRun& run) {
  std::lock_guard lock(g_mutex);
  g_run = &run;
  g_phase = Phase::InRun;
  if (g_requested.load()) run.RequestStop();
}

void Detach() {
  std::lock_guard lock(g_mutex);
  g_run = nullptr;
  g_phase = Phase::AfterRun;
}

void Request() {
  ++g_requests;
  g_requested.store(true);
  std::lock_guard lock(g_mutex);
  if (g_run) g_run->RequestStop();
}

bool Requested() { return g_requested.load(); }

unsigned Requests() { return g_requests.load(); }

}  // namespace avgcost::stop_signals
