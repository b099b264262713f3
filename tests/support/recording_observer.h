/*
 * Keeps what a run reports in public members for a test to read, with a vector for each kind of
 * entry, so order holds within a kind but not between an info line and an error.
 */
#pragma once
// Collects what a run reports, in order.
#include <string>
#include <vector>

#include "engine/run_observer.h"

namespace avgcost::test {

class RecordingObserver : public RunObserver {
 public:
  void InfoLine(const std::string& line) override { info.push_back(line); }
  // Fills both vectors together, so errors[i] and causes[i] belong to the same report.
  void ErrorLine(const std::string& line, const std::string& cause) override {
    errors.push_back(line);
    causes.push_back(cause);
  }
  void ProgressMax(std::size_t max) override { progressMax = max; }
  void ProgressStep() override { ++progress; }
  void ProductFinished(const ProductResult& result) override { results.push_back(result); }
  void RunEnded(const RunSummary& summary) override { ended.push_back(summary); }
  void StocktakeCleared() override { stocktakeCleared = true; }

  std::vector<std::string> info, errors, causes;
  // Starts at 999, so that a reported maximum of 0 differs from no report.
  std::size_t progressMax = 999, progress = 0;
  bool stocktakeCleared = false;
  std::vector<ProductResult> results;
  std::vector<RunSummary> ended;
};

}  // namespace avgcost::test
