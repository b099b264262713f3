#include "cli/terminal_observer.h"

#include <cerrno>
#include <cstring>

#include "engine/run_progress.h"
#include "settings/printable_text.h"

namespace avgcost {

std::string BarText(const ProgressFigures& f, const TerminalTexts& texts) {
  char text[160];
  const std::string done = std::to_string(f.done), total = std::to_string(f.total);
  const std::string spent = ClockText(f.secondsSpent);
  if (!f.settled) {
    std::snprintf(text, sizeof text, texts.Say("%s/%s  estimating...  spent %s"), done.c_str(), total.c_str(),
                  spent.c_str());
    return text;
  }
  char rate[32];
  std::snprintf(rate, sizeof rate, "%.1f", f.perSecond);
  std::snprintf(text, sizeof text, texts.Say("%s/%s  %s/s  left %s  spent %s"), done.c_str(), total.c_str(), rate,
                ClockText(f.secondsLeft).c_str(), spent.c_str());
  return text;
}

TerminalObserver::TerminalObserver(std::FILE* out, std::FILE* err, bool progressBar, TerminalTexts texts)
    : out_(out), err_(err), texts_(texts), bar_(progressBar), start_(std::chrono::steady_clock::now()) {}

TerminalObserver::~TerminalObserver() { ClearBar(); }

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

void TerminalObserver::ClearBar() {
  if (!barShown_) return;
  barShown_ = false;
  Put(err_, "\r\033[K");
}

// The lines as the day's log writes them: a product id or a database's
// message never colours the terminal nor starts a line of its own. A
// cause's own line breaks are kept, each indented under it.
void TerminalObserver::InfoLine(const std::string& line) {
  ClearBar();
  if (!dropInfo_) Put(out_, texts_.Line(PrintableText(line)) + "\n");
}

void TerminalObserver::ErrorLine(const std::string& line, const std::string& cause) {
  ClearBar();
  Put(out_, {});  // keep the two logs in the run's order on one terminal
  Put(err_, PrintableText(line) + "\n    " + texts_.Say("cause: ") + texts_.Cause(PrintableText(cause, "\n"), "        ") +
                "\n");
}

void TerminalObserver::PreparationStarted(PreparationStep step) { InfoLine(PreparationLine(step)); }

// Who else is attached is said on standard error however quiet the run:
// a nightly run beside a till left attached goes on, and names it.
void TerminalObserver::OthersAttached(const AttachmentsSeen& seen) {
  if (seen.Idle()) return;
  ClearBar();
  Put(err_, "avgcost-batch: " + texts_.Line(OthersAttachedLine(seen)) + "\n");
}

void TerminalObserver::OthersWrote(const WritesWhileTriggersOff& writes) {
  othersWrote_ = "avgcost-batch: " + texts_.Line(OthersWroteLine(writes)) + "\n";
  othersWroteRows_ = writes.Wrote();
}

void TerminalObserver::PageCacheUsed(std::uint32_t pages, std::uint32_t pageSize) {
  if (!pageCache_) return;
  ClearBar();
  Put(err_, texts_.Line(PageCacheLine(pages, pageSize)) + "\n");  // a note on how the run went, not a line of its log
}

void TerminalObserver::StocktakeCleared() {
  ClearBar();
  Put(err_, texts_.Say("No stocktake document of that day: the run starts from the opening balances.\n"));
}

void TerminalObserver::ProgressMax(std::size_t max) {
  max_ = max;
  done_ = 0;
  kept_ = 0;
  start_ = std::chrono::steady_clock::now();
  estimate_.Start(max, 0);
  estimate_.SetClosingSeconds(closingSeconds_);
}

void TerminalObserver::ProgressStep() {
  ++done_;
  if (!bar_) return;
  auto now = std::chrono::steady_clock::now();
  estimate_.Observe(done_, std::chrono::duration<double>(now - start_).count());
  if (done_ < max_ && now - lastDraw_ < std::chrono::milliseconds(100)) return;
  lastDraw_ = now;
  DrawBar();
}

// The product lines come with their group's commit; the bar says how many
// of the walked products the database holds so far, so a terminal that
// shows no line for a while still shows the run moving.
void TerminalObserver::ProductFinished(const ProductResult& /*result*/) { ++kept_; }

void TerminalObserver::DrawBar() {
  const int width = 30;
  int filled = max_ ? static_cast<int>(width * done_ / max_) : width;
  std::string bar(filled, '#');
  bar.resize(width, '.');
  std::string text = BarText(estimate_.Figures(), texts_);
  if (kept_ < done_) {
    char kept[64];
    std::snprintf(kept, sizeof kept, texts_.Say("  kept %s"), std::to_string(kept_).c_str());
    text += kept;
  }
  barShown_ = Put(err_, "\r\033[K[" + bar + "] " + text);
}

}  // namespace avgcost
