/*
 * Polls a database's other attachments until none has been seen for the quiet span, the limit
 * passes, a stop is asked for or the look cannot tell. Each pass looks and decides before it
 * sleeps, so a database that is free at the first look costs no wait. Others seen again restart
 * the quiet span, but not the limit.
 */
#include "cli/idle_wait.h"

#include <string>
#include <thread>

namespace avgcost {
namespace {

// Hours do not wrap: 90000 seconds give 25:00:00.
std::string Clock(std::chrono::seconds span) {
  const long s = static_cast<long>(span.count());
  char text[32];
  std::snprintf(text, sizeof text, "%ld:%02ld:%02ld", s / 3600, s / 60 % 60, s % 60);
  return text;
}

}  // namespace

IdleWait WaitUntilIdle(Connection& db, std::chrono::seconds limit, std::FILE* err, const TerminalTexts& texts,
                       const std::function<bool()>& stopped) {
  using SteadyClock = std::chrono::steady_clock;
  const auto start = SteadyClock::now();
  auto quietSince = start;
  std::string said;  // whom the last line named
  auto lastLine = start;
  bool someone = false;  // nobody at the first look: no quiet to wait for
  IdleWait wait;
  for (;;) {
    wait.last = LookAtOtherAttachments(db);
    const auto now = SteadyClock::now();
    if (!wait.last.complete && wait.last.others.empty()) {
      wait.end = IdleWaitEnd::Unknown;  // the run says why, as it begins
      return wait;
    }
    if (!wait.last.others.empty()) {
      quietSince = now;
      someone = true;
      // The cast drops fractions, so less than a full second left counts as none: with a limit of
      // 60 s, a look at 59.2 s times out.
      const auto left = std::chrono::duration_cast<std::chrono::seconds>(limit - (now - start));
      if (left.count() <= 0) {
        wait.end = IdleWaitEnd::TimedOut;
        return wait;
      }
      // A line when the programs waited for change, and one a minute.
      const std::string names = wait.last.Names();
      if (names != said || now - lastLine >= std::chrono::minutes(1)) {
        std::fprintf(err, texts.Say("avgcost-batch: waiting for %zu other programs to detach (%s): %s left\n"),
                     wait.last.others.size(), names.c_str(), Clock(left).c_str());
        std::fflush(err);
        said = names;
        lastLine = now;
      }
    } else if (!someone || now - quietSince >= IdleWait::kQuietFor || now - start >= limit) {
      // The limit passing while nobody is attached is Idle too, however short the quiet was.
      wait.end = IdleWaitEnd::Idle;
      return wait;
    }
    std::this_thread::sleep_for(IdleWait::kLookEvery);
    if (stopped()) {
      wait.end = IdleWaitEnd::Stopped;
      return wait;
    }
  }
}

}  // namespace avgcost
