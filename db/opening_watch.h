#pragma once
// An opening of the database that takes long says so, and a stop may end
// the program while it waits.
//
// Ten seconds into an opening a line names the database and what the
// opening waits for (an embedded file: the engine's shared lock files; a
// server: its answer); it comes again every thirty seconds until the
// opening ends. It goes to standard error and to the information log a
// front end named with SetOpeningNoticeSink.
//
// From the first line on, a stop signal (SIGINT, SIGTERM, SIGHUP) that the
// program keeps blocked for reading ends the program with status 130:
// nothing was written yet, and an opening that may never end is not worth
// waiting for. Ending a process in the middle of an embedded opening leaves
// the engine's lock files usable (README, "When embedded programs hang").
#include <condition_variable>
#include <functional>
#include <mutex>
#include <string>
#include <thread>

namespace avgcost {

// Where the notice lines go besides standard error (none by default); set
// before any opening.
void SetOpeningNoticeSink(std::function<void(const std::string&)> sink);

// The notice line for an opening of `database` that has waited `seconds`.
std::string OpeningNotice(const std::string& database, long long seconds);

// Watches one opening for as long as it lives.
class OpeningWatch {
 public:
  explicit OpeningWatch(std::string database);
  ~OpeningWatch();
  OpeningWatch(const OpeningWatch&) = delete;
  OpeningWatch& operator=(const OpeningWatch&) = delete;

 private:
  void Watch();

  std::string database_;
  std::mutex mutex_;
  std::condition_variable done_;
  bool finished_ = false;
  std::thread thread_;
};

}  // namespace avgcost
