/*
 * Passes a report on by calling the same method on one observer after another, so the call returns
 * once the last of them has returned. Some overrides go through Each, which takes a pointer to the
 * RunObserver method, and the others loop themselves; both walk the one vector set at
 * construction.
 */
#pragma once
// Hands every report of a run to several observers, in the order given.
#include <vector>

#include "engine/run_observer.h"

namespace avgcost {

class ObserverFan final : public RunObserver {
 public:
  explicit ObserverFan(std::vector<RunObserver*> observers) : observers_(std::move(observers)) {}

  void InfoLine(const std::string& line) override { Each(&RunObserver::InfoLine, line); }
  void ErrorLine(const std::string& line, const std::string& cause) override {
    for (RunObserver* o : observers_) o->ErrorLine(line, cause);
  }
  void PreparationStarted(PreparationStep step) override { Each(&RunObserver::PreparationStarted, step); }
  void PageCacheUsed(std::uint32_t pages, std::uint32_t pageSize) override {
    Each(&RunObserver::PageCacheUsed, pages, pageSize);
  }
  void OthersAttached(const AttachmentsSeen& seen) override { Each(&RunObserver::OthersAttached, seen); }
  void OthersWrote(const WritesWhileTriggersOff& writes) override { Each(&RunObserver::OthersWrote, writes); }
  void ProgressMax(std::size_t count) override { Each(&RunObserver::ProgressMax, count); }
  void ProgressStep() override {
    for (RunObserver* o : observers_) o->ProgressStep();
  }
  void StocktakeCleared() override {
    for (RunObserver* o : observers_) o->StocktakeCleared();
  }
  void ProductTrace(const std::vector<TracePoint>& points) override { Each(&RunObserver::ProductTrace, points); }
  void ProductFinished(const ProductResult& result) override { Each(&RunObserver::ProductFinished, result); }
  void ProductPending(const ProductResult& result) override { Each(&RunObserver::ProductPending, result); }
  void Committing(std::size_t count) override { Each(&RunObserver::Committing, count); }
  void ClosingStarted() override {
    for (RunObserver* o : observers_) o->ClosingStarted();
  }
  void RunEnded(const RunSummary& summary) override { Each(&RunObserver::RunEnded, summary); }

 private:
  // The arguments stay const references for the whole loop and are never moved from, so the last
  // observer gets the same values as the first.
  template <class Method, class... Args>
  void Each(Method method, const Args&... args) {
    // The call through the member pointer is still virtual and reaches the observer's own
    // override. An exception leaves the loop at once, and the observers after it miss the report.
    for (RunObserver* o : observers_) (o->*method)(args...);
  }

  // Not owned: the observers have to outlive the fan. Each pointer is used unchecked, so none may
  // be null; an empty vector drops the reports.
  std::vector<RunObserver*> observers_;
};

}  // namespace avgcost
