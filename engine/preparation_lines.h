#pragma once
// Writes each preparation step of a run, the page cache it got and who
// else was attached (and wrote while the stock triggers were off) as an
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
  void OthersAttached(const AttachmentsSeen& seen) override {
    if (!seen.Idle()) target_.InfoLine(OthersAttachedLine(seen));
  }
  void OthersWrote(const WritesWhileTriggersOff& writes) override {
    othersWrote_ = OthersWroteLine(writes);
    target_.InfoLine(othersWrote_);
  }
  // What others wrote while the triggers were off; empty: nothing to say.
  const std::string& OthersWrote() const { return othersWrote_; }

 private:
  RunObserver& target_;
  std::string othersWrote_;
};

}  // namespace avgcost
