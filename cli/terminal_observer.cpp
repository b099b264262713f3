#include "cli/terminal_observer.h"

namespace avgcost {

TerminalObserver::TerminalObserver(std::FILE* out, std::FILE* err, bool progressBar)
    : out_(out), err_(err), bar_(progressBar), start_(std::chrono::steady_clock::now()) {}

TerminalObserver::~TerminalObserver() { ClearBar(); }

void TerminalObserver::ClearBar() {
  if (!barShown_) return;
  std::fputs("\r\033[K", err_);
  std::fflush(err_);
  barShown_ = false;
}

void TerminalObserver::InfoLine(const std::string& line) {
  ClearBar();
  std::fprintf(out_, "%s\n", line.c_str());
  std::fflush(out_);
}

void TerminalObserver::ErrorLine(const std::string& line, const std::string& cause) {
  ClearBar();
  std::fflush(out_);  // keep the two logs in the run's order on one terminal
  std::fprintf(err_, "%s\n", line.c_str());
  std::string indented = cause;
  for (std::size_t at = indented.find('\n'); at != std::string::npos; at = indented.find('\n', at + 1))
    indented.insert(at + 1, "        ");
  std::fprintf(err_, "    cause: %s\n", indented.c_str());
  std::fflush(err_);
}

void TerminalObserver::StocktakeCleared() {
  ClearBar();
  std::fprintf(err_, "No stocktake document of that day: the run starts from the opening balances.\n");
  std::fflush(err_);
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
  std::fprintf(err_, "\r\033[K[%s] %zu/%zu  %.1f/s  left %ld:%02ld", bar.c_str(), done_, max_, rate, left / 60,
               left % 60);
  std::fflush(err_);
  barShown_ = true;
}

}  // namespace avgcost
