#pragma once
// Writes each preparation step of a run as an information line of another
// observer that keeps lines only (the day's log file).
#include "engine/run_observer.h"

namespace avgcost {

class PreparationLines final : public RunObserver {
 public:
  explicit PreparationLines(RunObserver& target) : target_(target) {}
  void InfoLine(const std::string&) override {}
  void ErrorLine(const std::string&, const std::string&) override {}
  void PreparationStarted(PreparationStep step) override { target_.InfoLine(PreparationLine(step)); }

 private:
  RunObserver& target_;
};

}  // namespace avgcost
