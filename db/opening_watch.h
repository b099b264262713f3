#pragma once
// An opening of the database that takes long says so, and the front end
// may end the program while it waits.
//
// Ten seconds into an opening a line names the database and what the
// opening waits for (an embedded file: the engine's shared lock files; a
// server: its answer); it comes again every thirty seconds until the
// opening ends. It goes to standard error and to the information log a
// front end named with SetOpeningNoticeSink.
//
// From the first line on, the waiting a front end named with
// SetOpeningWaitPolicy is used between the lines: a front end that reads
// the stop signals ends the program there (nothing was written yet, and an
// opening that may never end is not worth waiting for). Ending a process in
// the middle of an embedded opening leaves the engine's lock files usable
// (docs/administrator-guide.md, "When embedded programs hang"). This layer
// itself never reads a signal nor ends the program.
#include <chrono>
#include <functional>
#include <string>

#include "process/watch_thread.h"

namespace avgcost {

// Where the notice lines go besides standard error (none by default); set
// before any opening.
void SetOpeningNoticeSink(std::function<void(const std::string&)> sink);

// Waits up to `span` while an opening of `database` waits; `opened` tells
// whether the opening has ended meanwhile. Set before any opening.
using OpeningWaitPolicy = std::function<void(const std::string& database, std::chrono::milliseconds span,
                                             const std::function<bool()>& opened)>;
void SetOpeningWaitPolicy(OpeningWaitPolicy policy);

// The notice line for an opening of `database` that has waited `seconds`.
std::string OpeningNotice(const std::string& database, long long seconds);

// Watches one opening for as long as it lives.
class OpeningWatch {
 public:
  explicit OpeningWatch(std::string database);

 private:
  void Watch(WatchThread& thread);

  std::string database_;
  WatchThread thread_;  // last: it reads the member above
};

}  // namespace avgcost
