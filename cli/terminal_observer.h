#pragma once
// Prints a run for a terminal or a log file: the information log on
// standard output, the error log with each error's cause on standard
// error, and a progress bar on standard error when it is a terminal. The
// bar is drawn again every second whatever the run does (a preparation
// step, a commit, the closing steps), with the phase named and its time.
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <functional>
#include <mutex>
#include <string>
#include <thread>

#include "cli/terminal_texts.h"
#include "engine/run_observer.h"
#include "engine/run_progress.h"

namespace avgcost {

// The bar's words by phase: "preparing: standard cost pre-pass 0:12  spent
// 0:15", "400/1797  133.5/s  left 0:10  spent 0:03" ("estimating..."
// while the rate settles), "10457/14384  writing 3200 to the database 0:12
// left 5:39  spent 9:29", "finishing... 0:03  left about 0:02  spent 2:10";
// after a stop, what the stop waits for. In the language of `texts`.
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
  void Committing(std::size_t count) override;
  void ClosingStarted() override;

  // Seconds the closing steps took last time, counted in the time left.
  void SetClosingSeconds(double seconds);
  // Asked at each drawing of the bar: true once a stop was asked for.
  void SetStopQuery(std::function<bool()> stopRequested) { stopRequested_ = std::move(stopRequested); }
  // A preview's product lines and bar say preview.
  void SetPreview(bool on) { preview_ = on; }
  // What other programs wrote while the stock triggers were off, in the
  // locale's language; empty when nothing is to be said. The batch ends
  // with it.
  const std::string& OthersWroteText() const { return othersWrote_; }
  bool OthersWroteRows() const { return othersWroteRows_; }
  // Other programs were attached when the run looked.
  bool SawOthersAttached() const { return othersAttached_; }
  // Clears the bar before the caller prints a message of its own.
  void ClearBar();
  // The information log is not printed (standard output carries a report,
  // or the run is to be quiet).
  void DropInfoLines() { dropInfo_ = true; }
  // Product errors beyond the first `shown` are counted, not printed.
  void LimitErrorLines(std::size_t shown) { errorLimit_ = shown; }
  std::size_t ErrorLinesLeftOut() const { return errorsLeftOut_; }
  // The page cache the run got is said on standard error (--verbose); it
  // is always in the day's log file.
  void ShowPageCache(bool on) { pageCache_ = on; }
  // Called once when the reader of standard output (or standard error)
  // went away: a closed pipe or terminal. Later lines for it are dropped,
  // as they are after any other failure to write it.
  void OnOutputGone(std::function<void()> callback) { onOutputGone_ = std::move(callback); }

 private:
  // Each with the lock held.
  void DrawBar();
  void Clear();
  void Info(const std::string& line);
  // Writes and flushes `text`; false once the stream failed for good.
  bool Put(std::FILE* stream, const std::string& text);
  double Seconds() const;
  void Ticks();

  std::FILE* out_;
  std::FILE* err_;
  TerminalTexts texts_;
  bool outGone_ = false, errGone_ = false, dropInfo_ = false, pageCache_ = false, preview_ = false;
  std::function<void()> onOutputGone_;
  std::function<bool()> stopRequested_;
  std::string othersWrote_;
  bool othersWroteRows_ = false;
  bool othersAttached_ = false;
  bool bar_;
  bool barShown_ = false;
  std::size_t max_ = 0, done_ = 0;
  std::size_t kept_ = 0;  // products whose commit came (their lines are out)
  std::size_t errorLimit_ = static_cast<std::size_t>(-1), errorsShown_ = 0, errorsLeftOut_ = 0;
  std::chrono::steady_clock::time_point start_;  // the run was asked for
  std::chrono::steady_clock::time_point lastDraw_;
  ProgressEstimate estimate_;
  // The run's thread and the ticker's take turns.
  std::mutex mutex_;
  std::condition_variable wake_;
  bool ending_ = false;    // the run is over: no more bar
  bool reported_ = false;  // the run has begun its steps
  std::thread ticker_;
};

}  // namespace avgcost
