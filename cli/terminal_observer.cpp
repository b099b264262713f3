#include "cli/terminal_observer.h"

#include <cerrno>
#include <cstring>

#include "settings/printable_text.h"

namespace avgcost {
namespace {

std::string Format(const char* format, auto... args) {
  char text[256];
  std::snprintf(text, sizeof text, format, args...);
  return text;
}

std::string StopText(const ProgressFigures& f, const TerminalTexts& texts) {
  const std::string phase = ClockText(f.phaseSeconds), left = ClockText(f.secondsLeft);
  const std::string count = std::to_string(f.committing);
  switch (f.phase) {
    case RunPhase::Preparing:
      return Format(texts.Say("stopping: cancelling %s %s"), texts.Line(PreparationLine(f.step)).c_str(),
                    ClockText(f.stopSeconds).c_str());
    case RunPhase::Walking:
      return Format(texts.Say("stopping: undoing the product in flight %s"), ClockText(f.stopSeconds).c_str());
    case RunPhase::Committing:
      return f.settled ? Format(texts.Say("stopping: writing the %s products calculated before the stop %s  left "
                                          "about %s"),
                                count.c_str(), phase.c_str(), left.c_str())
                       : Format(texts.Say("stopping: writing the %s products calculated before the stop %s"),
                                count.c_str(), phase.c_str());
    case RunPhase::Closing:
      return f.settled ? Format(texts.Say("stopping: finishing... %s  left about %s"), phase.c_str(), left.c_str())
                       : Format(texts.Say("stopping: finishing... %s"), phase.c_str());
  }
  return {};
}

}  // namespace

std::string BarText(const ProgressFigures& f, const TerminalTexts& texts) {
  if (f.stopping) return StopText(f, texts);
  const std::string done = std::to_string(f.done), total = std::to_string(f.total);
  const std::string spent = ClockText(f.secondsSpent), phase = ClockText(f.phaseSeconds);
  const std::string left = ClockText(f.secondsLeft), count = std::to_string(f.committing);
  switch (f.phase) {
    case RunPhase::Preparing:
      return Format(texts.Say("preparing: %s %s  spent %s"), texts.Line(PreparationLine(f.step)).c_str(),
                    phase.c_str(), spent.c_str());
    case RunPhase::Walking: {
      if (!f.settled)
        return Format(texts.Say("%s/%s  estimating...  spent %s"), done.c_str(), total.c_str(), spent.c_str());
      const std::string rate = Format("%.1f", f.perSecond);
      return Format(texts.Say("%s/%s  %s/s  left %s  spent %s"), done.c_str(), total.c_str(), rate.c_str(),
                    left.c_str(), spent.c_str());
    }
    case RunPhase::Committing:
      if (!f.settled)
        return Format(texts.Say("%s/%s  writing %s to the database %s  spent %s"), done.c_str(), total.c_str(),
                      count.c_str(), phase.c_str(), spent.c_str());
      return Format(texts.Say("%s/%s  writing %s to the database %s  left %s  spent %s"), done.c_str(),
                    total.c_str(), count.c_str(), phase.c_str(), left.c_str(), spent.c_str());
    case RunPhase::Closing:
      if (!f.settled) return Format(texts.Say("finishing... %s  spent %s"), phase.c_str(), spent.c_str());
      return Format(texts.Say("finishing... %s  left about %s  spent %s"), phase.c_str(), left.c_str(),
                    spent.c_str());
  }
  return {};
}

TerminalObserver::TerminalObserver(std::FILE* out, std::FILE* err, bool progressBar, TerminalTexts texts)
    : out_(out), err_(err), texts_(texts), bar_(progressBar), start_(std::chrono::steady_clock::now()) {
  if (bar_) ticker_ = std::thread([this] { Ticks(); });
}

TerminalObserver::~TerminalObserver() {
  ClearBar();
  if (ticker_.joinable()) ticker_.join();
}

// Between the run's reports (a long commit, a closing step) the bar still
// moves every second.
void TerminalObserver::Ticks() {
  std::unique_lock lock(mutex_);
  while (!wake_.wait_for(lock, std::chrono::seconds(1), [this] { return ending_; })) {
    if (!reported_) continue;  // the run has not begun its steps
    estimate_.Tick(Seconds());
    DrawBar();
  }
}

double TerminalObserver::Seconds() const {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start_).count();
}

bool TerminalObserver::Put(std::FILE* stream, const std::string& text) {
  bool& gone = stream == out_ ? outGone_ : errGone_;
  if (gone) return false;
  errno = 0;
  if (std::fputs(text.c_str(), stream) >= 0 && std::fflush(stream) == 0 && !std::ferror(stream)) return true;
  const int error = errno;
  gone = true;
  // Nothing more is written to the stream. Its reader going away (a closed
  // pipe or terminal) asks the run to stop; any other failure (a full
  // disk, say) is no stop: it is said while standard error still can, and
  // the run goes on.
  if (error == EPIPE) {
    if (onOutputGone_) onOutputGone_();
  } else if (stream == out_) {
    Put(err_, std::string("avgcost-batch: standard output cannot be written (") + std::strerror(error) +
                  "); the run goes on without its information log there.\n");
  }
  return false;
}

// The run is over: the caller's own lines follow, and the bar is not
// drawn again.
void TerminalObserver::ClearBar() {
  {
    std::lock_guard lock(mutex_);
    ending_ = true;
    Clear();
  }
  wake_.notify_all();
}

void TerminalObserver::Clear() {
  if (!barShown_) return;
  barShown_ = false;
  Put(err_, "\r\033[K");
}

// The lines as the day's log writes them: a product id or a database's
// message never colours the terminal nor starts a line of its own. A
// cause's own line breaks are kept, each indented under it.
void TerminalObserver::SetClosingSeconds(double seconds) {
  std::lock_guard lock(mutex_);
  estimate_.SetClosingSeconds(seconds);
}

void TerminalObserver::Info(const std::string& line) {
  Clear();
  if (!dropInfo_) Put(out_, (preview_ ? texts_.PreviewLine(texts_.Line(PrintableText(line))) : texts_.Line(PrintableText(line))) + "\n");
}

void TerminalObserver::InfoLine(const std::string& line) {
  std::lock_guard lock(mutex_);
  Info(line);
}

void TerminalObserver::ErrorLine(const std::string& line, const std::string& cause) {
  std::lock_guard lock(mutex_);
  if (errorsShown_ >= errorLimit_) {
    ++errorsLeftOut_;
    return;
  }
  ++errorsShown_;
  Clear();
  Put(out_, {});  // keep the two logs in the run's order on one terminal
  Put(err_, PrintableText(line) + "\n    " + texts_.Say("cause: ") + texts_.Cause(PrintableText(cause, "\n"), "        ") +
                "\n");
}

void TerminalObserver::PreparationStarted(PreparationStep step) {
  std::lock_guard lock(mutex_);
  Info(PreparationLine(step));
  reported_ = true;
  estimate_.Preparing(step, Seconds());
  DrawBar();
}

// Who else is attached is said on standard error however quiet the run:
// a nightly run beside a till left attached goes on, and names it.
void TerminalObserver::OthersAttached(const AttachmentsSeen& seen) {
  if (seen.Idle()) return;
  std::lock_guard lock(mutex_);
  othersAttached_ = true;
  Clear();
  Put(err_, "avgcost-batch: " + texts_.Line(OthersAttachedLine(seen)) + "\n");
}

void TerminalObserver::OthersWrote(const WritesWhileTriggersOff& writes) {
  std::lock_guard lock(mutex_);
  othersWrote_ = "avgcost-batch: " + texts_.Line(OthersWroteLine(writes)) + "\n";
  othersWroteRows_ = writes.Wrote();
}

void TerminalObserver::PageCacheUsed(std::uint32_t pages, std::uint32_t pageSize) {
  if (!pageCache_) return;
  std::lock_guard lock(mutex_);
  Clear();
  Put(err_, texts_.Line(PageCacheLine(pages, pageSize)) + "\n");  // a note on how the run went, not a line of its log
}

void TerminalObserver::StocktakeCleared() {
  std::lock_guard lock(mutex_);
  Clear();
  Put(err_, texts_.Say("No stocktake document of that day: the run starts from the opening balances.\n"));
}

void TerminalObserver::ProgressMax(std::size_t max) {
  std::lock_guard lock(mutex_);
  max_ = max;
  done_ = 0;
  kept_ = 0;
  reported_ = true;
  estimate_.Start(max, Seconds());
}

void TerminalObserver::ProgressStep() {
  std::lock_guard lock(mutex_);
  ++done_;
  if (!bar_) return;
  estimate_.Observe(done_, Seconds());
  if (done_ < max_ && std::chrono::steady_clock::now() - lastDraw_ < std::chrono::milliseconds(100)) return;
  DrawBar();
}

// The product lines come with their group's commit; the bar says how many
// of the walked products the database holds so far, so a terminal that
// shows no line for a while still shows the run moving.
void TerminalObserver::ProductFinished(const ProductResult& /*result*/) {
  std::lock_guard lock(mutex_);
  ++kept_;
  estimate_.CommitEnded(Seconds());
}

void TerminalObserver::Committing(std::size_t count) {
  std::lock_guard lock(mutex_);
  estimate_.CommitStarted(count, Seconds());
  DrawBar();
}

void TerminalObserver::ClosingStarted() {
  std::lock_guard lock(mutex_);
  estimate_.ClosingStarted(Seconds());
  DrawBar();
}

void TerminalObserver::DrawBar() {
  if (!bar_ || ending_) return;
  lastDraw_ = std::chrono::steady_clock::now();
  if (stopRequested_ && stopRequested_()) estimate_.StopRequested(Seconds());
  const ProgressFigures f = estimate_.Figures();
  const int width = 30;
  int filled = f.phase == RunPhase::Preparing ? 0 : max_ ? static_cast<int>(width * done_ / max_) : width;
  std::string bar(filled, '#');
  bar.resize(width, '.');
  std::string text = BarText(f, texts_);
  if (kept_ < done_ && !f.stopping && f.phase == RunPhase::Walking)
    text += Format(texts_.Say("  kept %s"), std::to_string(kept_).c_str());
  barShown_ = Put(err_, "\r\033[K[" + bar + "] " + (preview_ ? texts_.Say("preview: ") : "") + text);
}

}  // namespace avgcost
