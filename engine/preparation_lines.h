#pragma once
// Writes each preparation step of a run, and the page cache it got, as an
// information line of another observer that keeps lines only (the day's
// log file).
#include "engine/run_observer.h"

namespace avgcost {

class PreparationLines final : public RunObserver {
 public:
  explicit PreparationLines(RunObserver& target) : target_(target) {}
  void InfoLine(const std::string&) override {}
  void ErrorLine(const std::string&, const std::string&) override {}
  void PreparationStarted(PreparationStep step) override { target_.InfoLine(PreparationLine(step)); }
  void PageCacheUsed(std::uint32_t pages, std::uint32_t pageSize) override {
    target_.InfoLine(PageCacheLine(pages, pageSize));
  }

 private:
  RunObserver& target_;
};

}  // namespace avgcost
