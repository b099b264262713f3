/*
 * Warns, from a thread of its own, when opening a database drags on. The watch sleeps through the
 * first ten seconds, then writes a notice, and until the next one is due it hands the waiting to
 * the front end's policy, if one is set. The sink and the policy are shared by the whole process
 * and read from the watch thread, so both must be in place before an opening starts.
 */
#include "db/opening_watch.h"

#include <cstdio>
#include <cstdlib>

#include "db/connection_settings.h"
#include "settings/printable_text.h"

namespace avgcost {
namespace {

constexpr auto kFirstNotice = std::chrono::seconds(10);
constexpr auto kNoticeEvery = std::chrono::seconds(30);
constexpr auto kPolicyStep = std::chrono::seconds(1);

std::function<void(const std::string&)>& Sink() {
  static std::function<void(const std::string&)> sink;
  return sink;
}

OpeningWaitPolicy& Policy() {
  static OpeningWaitPolicy policy;
  return policy;
}

std::string LockFolder() {
  // An empty variable counts as unset.
  const char* folder = std::getenv("FIREBIRD_LOCK");
  return folder && *folder ? folder : "/tmp/firebird";
}

}  // namespace

void SetOpeningNoticeSink(std::function<void(const std::string&)> sink) { Sink() = std::move(sink); }

void SetOpeningWaitPolicy(OpeningWaitPolicy policy) { Policy() = std::move(policy); }

std::string OpeningNotice(const std::string& database, long long seconds) {
  std::string line = "Opening the database " + database + " has taken " + std::to_string(seconds) + " s: ";
  if (IsEmbeddedDatabase(database))
    return line + "it waits for the embedded engine's shared lock files in " + LockFolder() +
           ", which a program that hangs (or died) holding them keeps locked; see \"When embedded programs hang\" "
           "in the administrator's guide.";
  return line + "it waits for the server to answer.";
}

OpeningWatch::OpeningWatch(std::string database)
    : database_(std::move(database)), thread_([this](WatchThread& thread) { Watch(thread); }) {}

void OpeningWatch::Watch(WatchThread& thread) {
  const auto start = WatchThread::Clock::now();
  auto next = start + kFirstNotice;
  if (!thread.WaitUntil(next)) return;
  const OpeningWaitPolicy policy = Policy();
  // A wait of zero length asks, without blocking, whether the watch is to end.
  const std::function<bool()> opened = [&] { return !thread.WaitFor(std::chrono::milliseconds(0)); };
  for (;;) {
    // Counted from the planned time, not the clock, so the lines say 10, 40 and 70 s even when the
    // thread wakes late.
    const auto waited = std::chrono::duration_cast<std::chrono::seconds>(next - start).count();
    const std::string line = PrintableText(OpeningNotice(database_, waited));
    std::fprintf(stderr, "%s\n", line.c_str());
    if (Sink()) Sink()(line);
    next += kNoticeEvery;
    // Until the next line: the front end's waiting a step at a time.
    while (WatchThread::Clock::now() < next) {
      if (policy) policy(database_, kPolicyStep, opened);
      // With a policy the end is checked after each step; without one, a single wait lasts until
      // the next line is due.
      if (policy ? opened() : !thread.WaitUntil(next)) return;
    }
  }
}

}  // namespace avgcost
