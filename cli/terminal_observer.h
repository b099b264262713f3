#pragma once
// Prints a run for a terminal or a log file: the information log on
// standard output, the error log with each error's cause on standard
// error, and a progress bar on standard error when it is a terminal.
#include <chrono>
#include <cstdio>
#include <functional>
#include <string>

#include "cli/terminal_texts.h"
#include "engine/run_observer.h"
#include "engine/run_progress.h"

namespace avgcost {

// The bar's words: "400/1797  133.5/s  left 0:10  spent 0:03", or
// "estimating..." while the rate settles, in the language of `texts`.
std::string BarText(const ProgressFigures& figures, const TerminalTexts& texts);

class TerminalObserver : public RunObserver {
 public:
  // The lines in the language `texts` speaks.
  TerminalObserver(std::FILE* out, std::FILE* err, bool progressBar, TerminalTexts texts = TerminalTexts(false));
  ~TerminalObserver() override;

  void InfoLine(const std::string& line) override;
  void ErrorLine(const std::string& line, const std::string& cause) override;
  void PreparationStarted(PreparationStep step) override;
  void PageCacheUsed(std::uint32_t pages, std::uint32_t pageSize) override;
  void OthersAttached(const AttachmentsSeen& seen) override;
  void OthersWrote(const WritesWhileTriggersOff& writes) override;
  void ProgressMax(std::size_t max) override;
  void ProgressStep() override;
  void StocktakeCleared() override;
  void ProductFinished(const ProductResult& result) override;

  // Seconds the closing steps took last time, counted in the time left.
  void SetClosingSeconds(double seconds) { closingSeconds_ = seconds; }
  // What other programs wrote while the stock triggers were off, in the
  // locale's language; empty when nothing is to be said. The batch ends
  // with it.
  const std::string& OthersWroteText() const { return othersWrote_; }
  bool OthersWroteRows() const { return othersWroteRows_; }
  // Clears the bar before the caller prints a message of its own.
  void ClearBar();
  // The information log is not printed (standard output carries a report,
  // or the run is to be quiet).
  void DropInfoLines() { dropInfo_ = true; }
  // The page cache the run got is said on standard error (--verbose); it
  // is always in the day's log file.
  void ShowPageCache(bool on) { pageCache_ = on; }
  // Called once when the reader of standard output (or standard error)
  // went away: a closed pipe or terminal. Later lines for it are dropped,
  // as they are after any other failure to write it.
  void OnOutputGone(std::function<void()> callback) { onOutputGone_ = std::move(callback); }

 private:
  void DrawBar();
  // Writes and flushes `text`; false once the stream failed for good.
  bool Put(std::FILE* stream, const std::string& text);

  std::FILE* out_;
  std::FILE* err_;
  TerminalTexts texts_;
  bool outGone_ = false, errGone_ = false, dropInfo_ = false, pageCache_ = false;
  std::function<void()> onOutputGone_;
  std::string othersWrote_;
  bool othersWroteRows_ = false;
  bool bar_;
  bool barShown_ = false;
  std::size_t max_ = 0, done_ = 0;
  double closingSeconds_ = 0;
  std::size_t kept_ = 0;  // products whose commit came (their lines are out)
  std::chrono::steady_clock::time_point start_;
  std::chrono::steady_clock::time_point lastDraw_;
  ProgressEstimate estimate_;
};

}  // namespace avgcost
