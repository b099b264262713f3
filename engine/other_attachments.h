#pragma once
// The suite's other programs attached to the run's database, as the
// monitoring tables show them: who they are, and how many rows each wrote.
// A till or a stock screen attached while a reset runs waits for the rows
// the run holds, and its sales do not move the stock while the run has the
// stock triggers off: the run looks, says so, and shortens its commits.
#include <chrono>
#include <cstdint>
#include <set>
#include <string>
#include <vector>

namespace avgcost {

class Connection;

// A front end that waits for the others to detach waits until nobody has
// been attached for this long: a program that reconnects is not missed.
inline constexpr std::chrono::seconds kIdleQuietFor{5};

// One attachment of another program.
struct OtherAttachment {
  std::int64_t id = 0;
  std::string user;           // UTF-8
  std::string remoteAddress;  // empty: embedded, or not known
  std::string process;        // the program's path, where known
  std::string attachedSince;  // "yyyy-mm-dd hh:mm:ss"
  // Rows it inserted, updated and deleted since it attached.
  std::uint64_t inserts = 0, updates = 0, deletes = 0;

  // "SYSDBA@10.0.0.7 /opt/pos/till 2026-12-18 08:01:02": names and
  // figures only, the same in every language.
  std::string Describe() const;
};

// What one look at the monitoring tables saw.
struct AttachmentsSeen {
  // False when the look could not be made whole: the database user sees
  // only their own attachments (an ordinary user), or the look failed.
  // `others` then holds what could be seen.
  bool complete = true;
  std::string user;  // the database user who looked
  std::vector<OtherAttachment> others;

  // Nobody else attached, as far as anyone can tell.
  bool Idle() const { return complete && others.empty(); }
  // The run takes care of other programs: it saw one, or could not look.
  bool Shared() const { return !Idle(); }
  // Each of `others` described, "; " between them.
  std::string Names() const;
};

// The attachments to the database of `connection` other than its own,
// those whose ids are in `ours`, this process's run guard, and the
// engine's own (the garbage collector, the cache writer). A failed look
// (the monitoring tables refused, say) comes back incomplete.
AttachmentsSeen LookAtOtherAttachments(Connection& connection, const std::set<std::int64_t>& ours = {});

// The id of `connection`'s attachment.
std::int64_t AttachmentId(Connection& connection);

// The information line of a look, as the logs keep it and both front ends
// show it in their language ("中文 (English): names").
std::string OthersAttachedLine(const AttachmentsSeen& seen);

// What other programs wrote while the stock triggers were off: the rows
// each inserted, updated and deleted from the switch-off to the switch-on,
// and the attachments that came or went meanwhile.
struct WritesWhileTriggersOff {
  struct Writer {
    OtherAttachment who;  // its counts are the rows written in that time
    bool came = false;    // attached after the switch-off
    bool left = false;    // gone by the switch-on: counted until last seen
  };
  bool known = true;  // false: the counts could not be read whole (rights)
  std::vector<Writer> writers;

  std::uint64_t Rows() const;
  // Some other program wrote rows while the triggers were off, or came and
  // went: its sales did not move the stock.
  bool Wrote() const { return !writers.empty(); }
  // Worth a word at the end of the run.
  bool Worth() const { return Wrote() || !known; }
};

// Follows the other attachments' write counts from the switch-off (Start)
// through every look in between (Seen) to the switch-on (End).
class TriggerOffWrites {
 public:
  void Start(const AttachmentsSeen& atSwitchOff);
  void Seen(const AttachmentsSeen& look);
  WritesWhileTriggersOff End(const AttachmentsSeen& atSwitchOn);
  bool Started() const { return started_; }

 private:
  bool started_ = false;
  bool known_ = true;
  std::vector<OtherAttachment> atStart_;
  std::vector<OtherAttachment> lastSeen_;  // every attachment seen since, as last seen
};

// The information line at the end of a run in which others wrote ("中文
// (English): names and rows"); empty when there is nothing to say.
std::string OthersWroteLine(const WritesWhileTriggersOff& writes);

}  // namespace avgcost
