#pragma once
// A till beside the run: every 200 ms it updates one random product's
// master row and inserts one sales line in a transaction of its own (read
// committed, waiting for locks, as the suite's programs are set), and notes
// how long the update waited and whether it met an update conflict.
#include <atomic>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "db/connection.h"

namespace avgcost::bench {

struct TillFigures {
  std::size_t cycles = 0, conflicts = 0, otherErrors = 0;
  double p99Ms = 0, maxMs = 0;
  std::size_t over1s = 0;
};

class Till {
 public:
  static constexpr std::chrono::milliseconds kEvery{200};

  // Attaches at once: the run that starts next sees it.
  explicit Till(const ConnectionSettings& settings);
  ~Till();
  void Start();
  TillFigures Stop();

 private:
  void Loop();

  Connection connection_;
  std::vector<std::string> products_;
  std::vector<double> waitsMs_;
  std::size_t conflicts_ = 0, otherErrors_ = 0;
  std::atomic<bool> stop_{false};
  std::thread thread_;
};

}  // namespace avgcost::bench
