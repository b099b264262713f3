#pragma once
// How far a run's product loop is: count, rate, time left and time spent,
// the same figures for the terminal's bar and the window's.
#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdio>
#include <deque>
#include <string>
#include <utility>

namespace avgcost {

struct ProgressFigures {
  std::size_t done = 0, total = 0;
  double perSecond = 0;   // products a second
  long secondsLeft = 0;   // at that rate; 0 before any rate is known
  long secondsSpent = 0;  // since the product list was selected
  bool settled = true;    // false: the rate is not known well enough to say
};

inline ProgressFigures MeasureProgress(std::size_t done, std::size_t total, double elapsedSeconds) {
  ProgressFigures f{done, total};
  f.secondsSpent = static_cast<long>(elapsedSeconds);
  if (elapsedSeconds > 0 && done > 0) {
    f.perSecond = static_cast<double>(done) / elapsedSeconds;
    f.secondsLeft = static_cast<long>(static_cast<double>(total > done ? total - done : 0) / f.perSecond + 0.5);
  }
  return f;
}

// The rate of the recent past rather than since the start, so a slow
// beginning (a cold cache, the first commit) does not weigh for ever, and
// smoothed, so one fast or slow second does not swing the time left. The
// products come in bursts between commits: each sample is the rate over
// the last kWindowSeconds, and the smoothed rate follows the samples by
// kWeight. Until kFirstSamples samples are taken and kAgreeing in a row lie
// within kAgreement of the smoothed rate the estimate is not settled and gives no time left; once
// settled it stays so.
class ProgressEstimate {
 public:
  static constexpr double kSampleSeconds = 1.0;
  static constexpr double kWindowSeconds = 20.0;
  static constexpr double kWeight = 0.3;
  static constexpr double kAgreement = 0.25;
  static constexpr int kAgreeing = 3;
  static constexpr int kFirstSamples = 5;  // a few seconds before any estimate

  // The product list is selected: `total` products at `seconds`.
  void Start(std::size_t total, double seconds) {
    *this = {};
    total_ = total;
    start_ = seconds;
    points_.push_back({seconds, 0});
  }

  // `done` products walked at `seconds` (on the clock Start used).
  void Observe(std::size_t done, double seconds) {
    done_ = done;
    now_ = seconds;
    if (seconds - points_.back().first < kSampleSeconds) return;
    points_.push_back({seconds, done});
    while (points_.size() > 2 && seconds - points_[1].first >= kWindowSeconds) points_.pop_front();
    const double span = seconds - points_.front().first;
    const double sample = static_cast<double>(done - points_.front().second) / span;
    smoothed_ = samples_ == 0 ? sample : smoothed_ + kWeight * (sample - smoothed_);
    ++samples_;
    const bool agrees = smoothed_ > 0 && std::abs(sample - smoothed_) <= kAgreement * smoothed_;
    agreeing_ = agrees ? agreeing_ + 1 : 0;
    if (agreeing_ >= kAgreeing && samples_ >= kFirstSamples) settled_ = true;
  }

  // Seconds the steps after the loop are expected to take, counted in the
  // time left.
  void SetClosingSeconds(double seconds) { closing_ = seconds; }

  ProgressFigures Figures() const {
    ProgressFigures f{done_, total_};
    f.secondsSpent = static_cast<long>(now_ - start_);
    f.settled = settled_;
    if (!settled_ || smoothed_ <= 0) return f;
    f.perSecond = smoothed_;
    const double left = static_cast<double>(total_ > done_ ? total_ - done_ : 0) / smoothed_ + closing_;
    f.secondsLeft = static_cast<long>(left + 0.5);
    return f;
  }

 private:
  std::size_t total_ = 0, done_ = 0;
  double start_ = 0, now_ = 0, smoothed_ = 0, closing_ = 0;
  int samples_ = 0, agreeing_ = 0;
  bool settled_ = false;
  std::deque<std::pair<double, std::size_t>> points_;
};

// "m:ss", or "h:mm:ss" from an hour on.
inline std::string ClockText(long seconds) {
  char text[32];
  if (seconds >= 3600)
    std::snprintf(text, sizeof text, "%ld:%02ld:%02ld", seconds / 3600, seconds / 60 % 60, seconds % 60);
  else
    std::snprintf(text, sizeof text, "%ld:%02ld", seconds / 60, seconds % 60);
  return text;
}

// "400/1797  133.5/s  left 0:10  spent 0:03", or "400/1797  estimating...
// spent 0:03" while the rate settles.
inline std::string ProgressText(const ProgressFigures& f) {
  char text[96];
  if (!f.settled) {
    std::snprintf(text, sizeof text, "%zu/%zu  estimating...  spent ", f.done, f.total);
    return text + ClockText(f.secondsSpent);
  }
  std::snprintf(text, sizeof text, "%zu/%zu  %.1f/s  left ", f.done, f.total, f.perSecond);
  return text + ClockText(f.secondsLeft) + "  spent " + ClockText(f.secondsSpent);
}

}  // namespace avgcost
