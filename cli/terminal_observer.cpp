#include "cli/terminal_observer.h"

namespace avgcost {

TerminalObserver::TerminalObserver(std::FILE* out, std::FILE* err, bool progressBar)
    : out_(out), err_(err), bar_(progressBar), start_(std::chrono::steady_clock::now()) {}

TerminalObserver::~TerminalObserver() { ClearBar(); }

bool TerminalObserver::Flush(std::FILE* stream) {
  bool& gone = stream == out_ ? outGone_ : errGone_;
  if (gone) return false;
  if (std::fflush(stream) == 0 && !std::ferror(stream)) return true;
  // The reader went away: the run is asked to stop, and nothing more is
  // written to the stream.
  gone = true;
  if (onOutputGone_) onOutputGone_();
  return false;
}

void TerminalObserver::ClearBar() {
  if (!barShown_) return;
  barShown_ = false;
  if (errGone_) return;
  std::fputs("\r\033[K", err_);
  Flush(err_);
}

void TerminalObserver::InfoLine(const std::string& line) {
  ClearBar();
  if (outGone_ || dropInfo_) return;
  std::fprintf(out_, "%s\n", line.c_str());
  Flush(out_);
}

void TerminalObserver::ErrorLine(const std::string& line, const std::string& cause) {
  ClearBar();
  if (!outGone_) Flush(out_);  // keep the two logs in the run's order on one terminal
  if (errGone_) return;
  std::fprintf(err_, "%s\n", line.c_str());
  std::string indented = cause;
  for (std::size_t at = indented.find('\n'); at != std::string::npos; at = indented.find('\n', at + 1))
    indented.insert(at + 1, "        ");
  std::fprintf(err_, "    cause: %s\n", indented.c_str());
  Flush(err_);
}

void TerminalObserver::StocktakeCleared() {
  ClearBar();
  if (errGone_) return;
  std::fprintf(err_, "No stocktake document of that day: the run starts from the opening balances.\n");
  Flush(err_);
}

void TerminalObserver::ProgressMax(std::size_t max) {
  max_ = max;
  done_ = 0;
  start_ = std::chrono::steady_clock::now();
}

void TerminalObserver::ProgressStep() {
  ++done_;
  if (!bar_) return;
  auto now = std::chrono::steady_clock::now();
  if (done_ < max_ && now - lastDraw_ < std::chrono::milliseconds(100)) return;
  lastDraw_ = now;
  DrawBar();
}

void TerminalObserver::DrawBar() {
  double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start_).count();
  double rate = seconds > 0 ? done_ / seconds : 0;
  const int width = 30;
  int filled = max_ ? static_cast<int>(width * done_ / max_) : width;
  std::string bar(filled, '#');
  bar.resize(width, '.');
  long left = rate > 0 ? static_cast<long>((max_ - done_) / rate) : 0;
  if (errGone_) return;
  std::fprintf(err_, "\r\033[K[%s] %zu/%zu  %.1f/s  left %ld:%02ld", bar.c_str(), done_, max_, rate, left / 60,
               left % 60);
  barShown_ = Flush(err_);
}

}  // namespace avgcost
