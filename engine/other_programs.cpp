#include "engine/other_programs.h"

#include <algorithm>

namespace avgcost {

std::chrono::milliseconds CommitGroupLength(bool shared, std::chrono::milliseconds alone) {
  return shared ? std::min(alone, kSharedGroup) : alone;
}

OtherPrograms::OtherPrograms(Connection& run)
    : watch_(run.Settings()),
      ours_{AttachmentId(run)},
      thread_([this](WatchThread& thread) {
        while (thread.WaitFor(kLookEvery)) Look();
      }) {}

OtherPrograms::~OtherPrograms() = default;

AttachmentsSeen OtherPrograms::Look() {
  std::lock_guard lock(mutex_);
  return LookLocked();
}

AttachmentsSeen OtherPrograms::LookLocked() {
  AttachmentsSeen seen;
  try {
    seen = LookAtOtherAttachments(watch_, ours_);
  } catch (const std::exception&) {
    // The watch could not attach or lost its attachment: nobody can tell
    // who else is there. It tries again at the next look.
    seen.complete = false;
    try {
      if (watch_.IsOpen()) watch_.Reconnect();
    } catch (const std::exception&) {
    }
  }
  shared_.store(seen.Shared());
  writes_.Seen(seen);
  return seen;
}

void OtherPrograms::TriggersOff() {
  std::lock_guard lock(mutex_);
  writes_.Start(LookLocked());
}

bool OtherPrograms::FollowingWrites() const {
  std::lock_guard lock(mutex_);
  return writes_.Started();
}

WritesWhileTriggersOff OtherPrograms::TriggersOn(std::int64_t runAttachment) {
  std::lock_guard lock(mutex_);
  ours_.insert(runAttachment);
  // The last look before the switch-on ends what is followed.
  AttachmentsSeen seen;
  try {
    seen = LookAtOtherAttachments(watch_, ours_);
  } catch (const std::exception&) {
    seen.complete = false;
  }
  shared_.store(seen.Shared());
  return writes_.End(seen);
}

}  // namespace avgcost
