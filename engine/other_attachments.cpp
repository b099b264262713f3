/*
 * Queries the monitoring tables for the other attachments with their row counts, and turns what it
 * finds into log lines. The counts run from the moment a program attached, so the writes of a
 * period come from subtracting an early look from a later one. TriggerOffWrites does this: Start
 * fixes the baseline, Seen merges the looks in between, and End merges the last look and builds
 * the differences that OthersWroteLine puts into words.
 */
#include "engine/other_attachments.h"

#include <unistd.h>

#include <algorithm>

#include "db/connection.h"
#include "db/db_error.h"
#include "settings/big5.h"
#include "settings/printable_text.h"
#include "settings/text.h"

namespace avgcost {
namespace {

// The run guard marks its attachment "pid N, ..." (run_guard.cpp): this
// process's guard is the run's own.
std::string OwnGuardStamp() { return "pid " + std::to_string(getpid()) + ","; }

// Null becomes empty. The trim matters to the comparisons in SeesEveryone, where a name padded
// with blanks would not equal "SYSDBA".
std::string TextOf(const Value& value) { return value.IsNull() ? std::string() : Trim(FromBig5(value.AsText())); }

// Null comes from the LEFT JOIN when an attachment has no statistics row, and counts as no rows
// written.
std::uint64_t CountOf(const Value& value) {
  return value.IsNull() ? 0 : static_cast<std::uint64_t>(value.AsNumber("MON$RECORD_STATS"));
}

// Monitoring tables show an ordinary user only their own attachments; SYSDBA,
// the database's owner and a user in the RDB$ADMIN role see them all.
bool SeesEveryone(Connection& connection, std::string& user) {
  // Stays false if the query returns no row, so rights are assumed only when they were seen.
  bool everyone = false;
  connection.Query(
      "SELECT CURRENT_USER, CURRENT_ROLE, MON$OWNER FROM MON$DATABASE", {}, [](const std::vector<std::string>&) {},
      [&](std::vector<Value>&& row) {
        user = TextOf(row[0]);
        everyone = user == "SYSDBA" || TextOf(row[1]) == "RDB$ADMIN" || user == TextOf(row[2]);
      });
  return everyone;
}

}  // namespace

std::string OtherAttachment::Describe() const {
  std::string text = user.empty() ? "?" : user;
  if (!remoteAddress.empty()) text += "@" + remoteAddress;
  if (!process.empty()) text += " " + process;
  if (!attachedSince.empty()) text += " " + attachedSince;
  return PrintableText(text);  // the database's words: a process may name itself anything
}

// An empty list gives an empty string; two entries A and B give "A; B".
std::string AttachmentsSeen::Names() const {
  std::string names;
  for (const OtherAttachment& other : others) names += (names.empty() ? "" : "; ") + other.Describe();
  return names;
}

std::int64_t AttachmentId(Connection& connection) {
  std::int64_t id = 0;
  connection.Query(
      "SELECT CURRENT_CONNECTION FROM RDB$DATABASE", {}, [](const std::vector<std::string>&) {},
      [&](std::vector<Value>&& row) { id = static_cast<std::int64_t>(row[0].AsNumber("CURRENT_CONNECTION")); });
  return id;
}

// Rights are read first, because a short list proves nothing unless the user sees everyone. After
// a failure `others` keeps the rows already read, and `complete` is false.
AttachmentsSeen LookAtOtherAttachments(Connection& connection, const std::set<std::int64_t>& ours) {
  AttachmentsSeen seen;
  try {
    seen.complete = SeesEveryone(connection, seen.user);
    // The system flag leaves out the engine's own attachments. The guard is known by its context
    // variable, and the comma in the stamp keeps "pid 12," from matching a guard marked "pid
    // 123,".
    connection.Query(
        "SELECT A.MON$ATTACHMENT_ID, A.MON$USER, A.MON$REMOTE_ADDRESS, A.MON$REMOTE_PROCESS, "
        "CAST(A.MON$TIMESTAMP AS VARCHAR(24)), R.MON$RECORD_INSERTS, R.MON$RECORD_UPDATES, R.MON$RECORD_DELETES "
        "FROM MON$ATTACHMENTS A LEFT JOIN MON$RECORD_STATS R ON R.MON$STAT_ID = A.MON$STAT_ID "
        "WHERE A.MON$SYSTEM_FLAG = 0 AND A.MON$ATTACHMENT_ID <> CURRENT_CONNECTION "
        "AND NOT EXISTS (SELECT 1 FROM MON$CONTEXT_VARIABLES V WHERE V.MON$ATTACHMENT_ID = A.MON$ATTACHMENT_ID "
        "AND V.MON$VARIABLE_NAME = 'AVGCOST_RESET' AND V.MON$VARIABLE_VALUE STARTING WITH :STAMP) "
        "ORDER BY A.MON$ATTACHMENT_ID",
        {{"STAMP", ToBig5(OwnGuardStamp())}}, [](const std::vector<std::string>&) {},
        [&](std::vector<Value>&& row) {
          OtherAttachment other;
          other.id = static_cast<std::int64_t>(row[0].AsNumber("MON$ATTACHMENT_ID"));
          // Leaves only the row callback: this attachment is skipped and the next row follows.
          if (ours.contains(other.id)) return;
          other.user = TextOf(row[1]);
          other.remoteAddress = TextOf(row[2]);
          other.process = TextOf(row[3]);
          // Cuts the fraction of a second: "2026-12-18 08:01:02.1230" becomes "2026-12-18
          // 08:01:02".
          other.attachedSince = TextOf(row[4]).substr(0, 19);
          other.inserts = CountOf(row[5]);
          other.updates = CountOf(row[6]);
          other.deletes = CountOf(row[7]);
          seen.others.push_back(std::move(other));
        });
  } catch (const ConnectError&) {
    // A connection that failed or was lost must reach the caller, and not pass for a database that
    // merely refuses the look.
    throw;
  } catch (const ConnectionLostError&) {
    throw;
  } catch (const DbError&) {
    // A database that refuses the monitoring tables: nobody is known to
    // be attached, and nobody is known not to be.
    seen.complete = false;
  }
  return seen;
}

// There are three cases. An idle look gives the fixed sentence, an incomplete one ends with the
// user who looked, and a complete one with the count; the last two then add the names that were
// seen, as in ": 2 - A; B".
std::string OthersAttachedLine(const AttachmentsSeen& seen) {
  if (seen.Idle()) return "沒有其他程式連線 (no other program is attached to the database)";
  std::string line;
  if (!seen.complete)
    line = "無法確認是否有其他程式連線 (could not check which other programs are attached: the database user may "
           "see only its own attachments): " +
           seen.user;
  else
    line = "其他程式連線中，重置期間其銷售不會更新庫存 (other programs are attached; while the reset runs their sales "
           "do not update stock): " +
           std::to_string(seen.others.size());
  if (!seen.others.empty()) line += " - " + seen.Names();
  return line;
}

namespace {

// The pointer goes into `list` and holds only while that list is unchanged; null means the id is
// not there.
const OtherAttachment* Find(const std::vector<OtherAttachment>& list, std::int64_t id) {
  auto it = std::find_if(list.begin(), list.end(), [&](const OtherAttachment& a) { return a.id == id; });
  return it == list.end() ? nullptr : &*it;
}

// The rows `now` wrote since `before` (none: since it attached).
OtherAttachment Since(const OtherAttachment& now, const OtherAttachment* before) {
  OtherAttachment delta = now;
  if (!before) return delta;
  // The counts are unsigned, so a plain subtraction could wrap to a huge number. 130 after 100
  // gives 20 fewer than 50, that is 30, while 5 after 7 gives 0.
  auto minus = [](std::uint64_t a, std::uint64_t b) { return a > b ? a - b : 0; };
  delta.inserts = minus(now.inserts, before->inserts);
  delta.updates = minus(now.updates, before->updates);
  delta.deletes = minus(now.deletes, before->deletes);
  return delta;
}

}  // namespace

// Both lists begin equal. atStart_ then stays as the baseline while lastSeen_ moves on with each
// look; setting every field here lets the object follow another period after End.
void TriggerOffWrites::Start(const AttachmentsSeen& atSwitchOff) {
  started_ = true;
  known_ = atSwitchOff.complete;
  atStart_ = atSwitchOff.others;
  lastSeen_ = atSwitchOff.others;
}

void TriggerOffWrites::Seen(const AttachmentsSeen& look) {
  if (!started_) return;
  // One incomplete look makes the whole period unknown, and a later complete one does not restore
  // it.
  known_ = known_ && look.complete;
  for (const OtherAttachment& other : look.others) {
    // Entries are replaced or added but never removed, so a program that has detached keeps its
    // last counts for End.
    auto it = std::find_if(lastSeen_.begin(), lastSeen_.end(), [&](const OtherAttachment& a) { return a.id == other.id; });
    if (it == lastSeen_.end())
      lastSeen_.push_back(other);
    else
      *it = other;
  }
}

WritesWhileTriggersOff TriggerOffWrites::End(const AttachmentsSeen& atSwitchOn) {
  // The final look has to be merged before the loop, or rows written since the previous look would
  // be left out.
  Seen(atSwitchOn);
  WritesWhileTriggersOff writes;
  writes.known = known_;
  for (const OtherAttachment& last : lastSeen_) {
    WritesWhileTriggersOff::Writer writer;
    // No baseline means the program attached after the switch-off, so all its counts belong to the
    // period.
    const OtherAttachment* before = Find(atStart_, last.id);
    writer.who = Since(last, before);
    writer.came = before == nullptr;
    writer.left = Find(atSwitchOn.others, last.id) == nullptr;
    const bool wrote = writer.who.inserts + writer.who.updates + writer.who.deletes > 0;
    // A program that came and left is listed even with zero counts, since it may have written
    // after it was last seen. One that stayed without writing is not.
    if (wrote || (writer.came && writer.left)) writes.writers.push_back(std::move(writer));
  }
  started_ = false;
  return writes;
}

// May be 0 although Wrote() is true, when the only writers listed came and left with no rows
// counted.
std::uint64_t WritesWhileTriggersOff::Rows() const {
  std::uint64_t rows = 0;
  for (const Writer& w : writers) rows += w.who.inserts + w.who.updates + w.who.deletes;
  return rows;
}

std::string OthersWroteLine(const WritesWhileTriggersOff& writes) {
  if (!writes.Worth()) return {};
  std::string line;
  if (writes.Wrote()) {
    line =
        "庫存觸發程序停用期間其他程式寫入資料，其銷售或進貨可能未更新庫存，請執行系統的庫存重算 (other programs wrote "
        "rows while the stock triggers were off: the stock of what they sold or received may not have been updated; "
        "the suite's stock recount mends it): " +
        std::to_string(writes.Rows());
    for (const auto& w : writes.writers)
      line += " - " + w.who.Describe() + ": " + std::to_string(w.who.inserts + w.who.updates + w.who.deletes);
  }
  // Stands alone when no writer was found, and otherwise follows the list after "; ", so a partial
  // count is shown together with its caveat.
  if (!writes.known)
    line += std::string(line.empty() ? "" : "; ") +
            "無法讀取其他程式寫入的筆數 (the rows other programs wrote while the stock triggers were off could not "
            "be counted: the database user may see only its own attachments)";
  return line;
}

}  // namespace avgcost
