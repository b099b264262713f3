#pragma once
// How far a run's product loop is: count, rate and time left, the same
// figures for the terminal's bar and the window's.
#include <cstddef>
#include <cstdio>
#include <string>

namespace avgcost {

struct ProgressFigures {
  std::size_t done = 0, total = 0;
  double perSecond = 0;  // products a second so far
  long secondsLeft = 0;  // at that rate; 0 before any rate is known
};

inline ProgressFigures MeasureProgress(std::size_t done, std::size_t total, double elapsedSeconds) {
  ProgressFigures f{done, total};
  if (elapsedSeconds > 0 && done > 0) {
    f.perSecond = static_cast<double>(done) / elapsedSeconds;
    f.secondsLeft = static_cast<long>(static_cast<double>(total > done ? total - done : 0) / f.perSecond + 0.5);
  }
  return f;
}

// "m:ss", or "h:mm:ss" from an hour on.
inline std::string ClockText(long seconds) {
  char text[32];
  if (seconds >= 3600)
    std::snprintf(text, sizeof text, "%ld:%02ld:%02ld", seconds / 3600, seconds / 60 % 60, seconds % 60);
  else
    std::snprintf(text, sizeof text, "%ld:%02ld", seconds / 60, seconds % 60);
  return text;
}

// "400/1797  133.5/s  left 0:10"
inline std::string ProgressText(const ProgressFigures& f) {
  char text[96];
  std::snprintf(text, sizeof text, "%zu/%zu  %.1f/s  left ", f.done, f.total, f.perSecond);
  return text + ClockText(f.secondsLeft);
}

}  // namespace avgcost
