#pragma once
// --wait-idle: before a run, the batch waits for the suite's other programs
// to detach from the database, saying whom it waits for and how long it
// will still wait.
#include <chrono>
#include <cstdio>
#include <functional>

#include "cli/terminal_texts.h"
#include "db/connection.h"
#include "engine/other_attachments.h"

namespace avgcost {

enum class IdleWaitEnd {
  Idle,      // nobody else attached for kQuietFor
  Unknown,   // this database user cannot see the others: the run goes on
  TimedOut,  // others still attached when the time passed
  Stopped,   // a stop signal came
};

struct IdleWait {
  static constexpr std::chrono::seconds kQuietFor = kIdleQuietFor;
  static constexpr std::chrono::seconds kLookEvery{1};

  IdleWaitEnd end = IdleWaitEnd::Idle;
  AttachmentsSeen last;  // the last look
};

// Looks at the other attachments of `db` until nobody else has been
// attached for kQuietFor, `limit` at most; `stopped` is asked between looks.
IdleWait WaitUntilIdle(Connection& db, std::chrono::seconds limit, std::FILE* err, const TerminalTexts& texts,
                       const std::function<bool()>& stopped);

}  // namespace avgcost
