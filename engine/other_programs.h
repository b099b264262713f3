#pragma once
// The suite's other programs while a run lasts: looked at when the run
// begins and every few seconds after, on an attachment of the run's own,
// so the run knows whether to keep its commits short (shared mode) and
// what others wrote while the stock triggers were off.
#include <atomic>
#include <chrono>
#include <cstdint>
#include <mutex>
#include <set>

#include "db/connection.h"
#include "engine/other_attachments.h"
#include "process/watch_thread.h"

namespace avgcost {

// The one rule for how long a commit group lasts. While another program is
// attached (or nobody can tell), a group ends after kSharedGroup: every
// product is committed on its own, so a row the run rewrote is held only
// while its product is written and committed, and a till that updates the
// same product waits that long, not for a whole group of the run alone.
// Measured through the server (bench --till, 2,000 products): groups of a
// quarter second still held a till up to 3.7 s (a commit of a group took
// over a second on a busy machine); a product a commit held it 0.1 s at
// most. Alone, a group lasts `alone` (ResetRun::NextGroupLength).
inline constexpr std::chrono::milliseconds kSharedGroup{0};
std::chrono::milliseconds CommitGroupLength(bool shared, std::chrono::milliseconds alone);

class OtherPrograms {
 public:
  static constexpr std::chrono::seconds kLookEvery{3};

  // The run works on `run`; its attachment and the watch's own are the
  // run's, never another program's.
  explicit OtherPrograms(Connection& run);
  ~OtherPrograms();
  OtherPrograms(const OtherPrograms&) = delete;
  OtherPrograms& operator=(const OtherPrograms&) = delete;

  // Looks now (the first look is the one the run reports).
  AttachmentsSeen Look();
  // Another program was attached at the last look, or the look could not
  // tell: the run is in shared mode.
  bool Shared() const { return shared_.load(); }

  // The stock triggers are about to go off: the write counts from here on
  // are followed.
  void TriggersOff();
  bool FollowingWrites() const;
  // They are on again; `runAttachment` is the run's attachment now (a lost
  // connection reconnects).
  WritesWhileTriggersOff TriggersOn(std::int64_t runAttachment);

 private:
  AttachmentsSeen LookLocked();

  mutable std::mutex mutex_;  // the watch's attachment and what follows
  Connection watch_;
  std::set<std::int64_t> ours_;
  TriggerOffWrites writes_;
  std::atomic<bool> shared_{true};
  WatchThread thread_;  // last: it uses the members above
};

}  // namespace avgcost
