#pragma once
// What a front end keeps of a run for its outputs: whether the run reached
// its product loop (then its report is written, whatever its ending) and
// the walk of a single product.
#include <string>
#include <vector>

#include "engine/run_observer.h"

namespace avgcost {

struct TraceCollector final : RunObserver {
  void InfoLine(const std::string&) override {}
  void ErrorLine(const std::string&, const std::string&) override {}
  void ProgressMax(std::size_t) override { loopReached = true; }
  void ProductTrace(const std::vector<TracePoint>& walked) override { points = walked; }
  std::vector<TracePoint> points;
  bool loopReached = false;
};

}  // namespace avgcost
