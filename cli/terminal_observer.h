#pragma once
// Prints a run for a terminal or a log file: the information log on
// standard output, the error log with each error's cause on standard
// error, and a progress bar on standard error when it is a terminal.
#include <chrono>
#include <cstdio>
#include <string>

#include "engine/run_observer.h"

namespace avgcost {

class TerminalObserver : public RunObserver {
 public:
  TerminalObserver(std::FILE* out, std::FILE* err, bool progressBar);
  ~TerminalObserver() override;

  void InfoLine(const std::string& line) override;
  void ErrorLine(const std::string& line, const std::string& cause) override;
  void ProgressMax(std::size_t max) override;
  void ProgressStep() override;
  void StocktakeCleared() override;

  // Clears the bar before the caller prints a message of its own.
  void ClearBar();

 private:
  void DrawBar();

  std::FILE* out_;
  std::FILE* err_;
  bool bar_;
  bool barShown_ = false;
  std::size_t max_ = 0, done_ = 0;
  std::chrono::steady_clock::time_point start_;
  std::chrono::steady_clock::time_point lastDraw_;
};

}  // namespace avgcost
