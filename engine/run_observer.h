#pragma once
// What a run tells the front end (window or terminal) while it works.
#include <cstddef>
#include <string>

namespace avgcost {

class RunObserver {
 public:
  virtual ~RunObserver() = default;
  // A line of the information log (UTF-8).
  virtual void InfoLine(const std::string& line) = 0;
  // A line of the error log, with the database's message as its cause.
  virtual void ErrorLine(const std::string& line, const std::string& cause) = 0;
  virtual void ProgressMax(std::size_t /*max*/) {}
  virtual void ProgressStep() {}
  virtual void BusyCursor(bool /*on*/) {}
  // The run found no stocktake document for the remembered date.
  virtual void StocktakeCleared() {}
  // The product's first line is written and should be visible now.
  virtual void ProductStarted() {}
  // A product is finished, done or failed.
  virtual void ProductEnded() {}
};

}  // namespace avgcost
