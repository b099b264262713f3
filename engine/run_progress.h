#pragma once
// How far a run is: its phase, count, rate, time left and time spent, the
// same figures for the terminal's bar and the window's.
#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdio>
#include <deque>
#include <string>
#include <utility>

#include "engine/run_observer.h"

namespace avgcost {

// What the run does now, as the observer hears it.
enum class RunPhase {
  Preparing,   // the steps before the product loop
  Walking,     // the product loop walks products
  Committing,  // a group of walked products is being committed
  Closing,     // the closing steps
};

struct ProgressFigures {
  std::size_t done = 0, total = 0;
  double perSecond = 0;   // products a second, walking
  long secondsLeft = 0;   // 0 before any estimate is known
  long secondsSpent = 0;  // since the run was asked for (the click)
  bool settled = true;    // false: the rate is not known well enough to say
  RunPhase phase = RunPhase::Walking;
  long phaseSeconds = 0;      // in this phase (this commit, this preparation step)
  std::size_t committing = 0;  // the products of the commit under way
  std::size_t pending = 0;     // walked, their commit not yet begun
  PreparationStep step = PreparationStep::SelectProducts;
  bool stopping = false;   // a stop was asked for
  long stopSeconds = 0;    // since then
};

// The time left of a run: the walk of the products not yet walked at the
// rate of the recent past, the commits still to come, and the closing steps
// as long as the last run's took. A group is committed after a stretch of
// walking that the engine makes ten times as long as the last commit took,
// so the commits still to come take a share of the walking still to come
// (and of the walking not yet committed): the share the run's own commits
// took so far, weighed with kPriorShare over kPriorWalkSeconds so the
// first, shortest group does not decide it alone.
//
// The walking rate counts walking time only, so a commit's pause does not
// read as a slow rate; it is the rate of the recent past rather than since
// the start, so a slow beginning (a cold cache) does not weigh for ever,
// and smoothed, so one fast or slow second does not swing it. Until
// kFirstSamples samples are taken and kAgreeing in a row lie within
// kAgreement of the smoothed rate the estimate is not settled and gives no
// time left; once settled it stays so. The time left shown never moves by
// more than kMostChange times between two looks: a run that is healthy
// never seems to jump.
class ProgressEstimate {
 public:
  static constexpr double kSampleSeconds = 1.0;
  static constexpr double kWindowSeconds = 20.0;
  static constexpr double kWeight = 0.3;
  static constexpr double kAgreement = 0.25;
  static constexpr int kAgreeing = 3;
  static constexpr int kFirstSamples = 5;  // a few seconds before any estimate
  static constexpr double kMostChange = 1.5;
  static constexpr double kPriorShare = 0.25;
  static constexpr double kPriorWalkSeconds = 10.0;

  // Times are seconds since the run was asked for.

  // A preparation step begins.
  void Preparing(PreparationStep step, double seconds) {
    step_ = step;
    Enter(RunPhase::Preparing, seconds);
  }

  // The product list is selected: `total` products at `seconds`.
  void Start(std::size_t total, double seconds) {
    const double closing = closing_;
    const double stopAt = stopAt_;
    *this = {};
    closing_ = closing;
    stopAt_ = stopAt;
    total_ = total;
    now_ = seconds;
    lookedAt_ = seconds;
    Enter(RunPhase::Walking, seconds);
    points_.push_back({0, 0});
  }

  // `done` products walked at `seconds`.
  void Observe(std::size_t done, double seconds) {
    if (phase_ == RunPhase::Committing && done != done_) EndCommit(seconds);
    done_ = done;
    now_ = seconds;
    const double walked = WalkSeconds();
    if (phase_ == RunPhase::Walking && walked - points_.back().first >= kSampleSeconds) Sample(walked);
    if (seconds - lookedAt_ >= kSampleSeconds) Look();
  }

  // Time passes with nothing walked (a commit, a closing step).
  void Tick(double seconds) { Observe(done_, seconds); }

  // `count` walked products are being committed.
  void CommitStarted(std::size_t count, double seconds) {
    Tick(seconds);
    committing_ = count;
    commits_ = true;
    walkedBefore_ = WalkSeconds();
    Enter(RunPhase::Committing, seconds);
  }

  // The commit under way has ended (its products' lines come).
  void CommitEnded(double seconds) {
    if (phase_ == RunPhase::Committing) EndCommit(seconds);
  }

  // The product loop is over; the closing steps begin.
  void ClosingStarted(double seconds) {
    CommitEnded(seconds);
    Tick(seconds);
    Enter(RunPhase::Closing, seconds);
    Look();
  }

  // A stop was asked for: no more products are walked.
  void StopRequested(double seconds) {
    Tick(seconds);
    if (stopAt_ >= 0) return;
    // What is left changed at once: the time shown starts again from it.
    stopAt_ = seconds;
    shownEnd_ = -1;
    Look();
  }

  // Seconds the steps after the loop are expected to take (the last run's).
  void SetClosingSeconds(double seconds) { closing_ = seconds; }

  ProgressFigures Figures() const {
    ProgressFigures f{done_, total_};
    f.secondsSpent = static_cast<long>(now_);
    f.phase = phase_;
    f.phaseSeconds = static_cast<long>(std::max(0.0, now_ - phaseStart_));
    f.committing = phase_ == RunPhase::Committing ? committing_ : 0;
    f.pending = done_ - std::min(done_, committed_ + f.committing);
    f.step = step_;
    f.stopping = stopAt_ >= 0;
    f.stopSeconds = f.stopping ? static_cast<long>(std::max(0.0, now_ - stopAt_)) : 0;
    f.perSecond = settled_ ? smoothed_ : 0;
    f.settled = shownEnd_ >= 0;
    if (f.settled) f.secondsLeft = std::lround(std::max(0.0, shownEnd_ - now_));
    return f;
  }

 private:
  void Enter(RunPhase phase, double seconds) {
    phase_ = phase;
    phaseStart_ = seconds;
  }

  // Walking time since the list was selected, commits left out.
  double WalkSeconds() const {
    if (phase_ == RunPhase::Walking) return walkedBefore_ + (now_ - phaseStart_);
    return walkedBefore_;
  }

  void EndCommit(double seconds) {
    commitSeconds_ += seconds - phaseStart_;
    committedWalk_ += walkedBefore_ - groupStart_;
    groupStart_ = walkedBefore_;
    committed_ += committing_;
    committing_ = 0;
    Enter(RunPhase::Walking, seconds);
  }

  void Sample(double walked) {
    points_.push_back({walked, done_});
    while (points_.size() > 2 && walked - points_[1].first >= kWindowSeconds) points_.pop_front();
    const double span = walked - points_.front().first;
    const double sample = static_cast<double>(done_ - points_.front().second) / span;
    smoothed_ = samples_ == 0 ? sample : smoothed_ + kWeight * (sample - smoothed_);
    ++samples_;
    const bool agrees = smoothed_ > 0 && std::abs(sample - smoothed_) <= kAgreement * smoothed_;
    agreeing_ = agrees ? agreeing_ + 1 : 0;
    if (agreeing_ >= kAgreeing && samples_ >= kFirstSamples) settled_ = true;
  }

  // The time left as the figures so far give it; negative when unknown.
  double ComputedLeft() const {
    const bool stopping = stopAt_ >= 0;
    const double inPhase = now_ - phaseStart_;
    if (phase_ == RunPhase::Closing) return closing_ > 0 ? std::max(0.0, closing_ - inPhase) : -1;
    // After a stop no more products are walked: no rate is needed.
    if (!stopping && (!settled_ || smoothed_ <= 0)) return -1;
    const double walk = stopping ? 0 : static_cast<double>(total_ > done_ ? total_ - done_ : 0) / smoothed_;
    // A preview commits nothing: no commit has taken any time.
    const double share = commits_ ? (commitSeconds_ + kPriorShare * kPriorWalkSeconds) /
                                        (committedWalk_ + kPriorWalkSeconds)
                                  : 0;
    const double uncommitted = WalkSeconds() - groupStart_;  // the group under way, or being committed
    if (phase_ == RunPhase::Committing)
      return walk + share * walk + std::max(0.0, share * uncommitted - inPhase) + closing_;
    return walk + share * (walk + uncommitted) + closing_;
  }

  // The time left shown follows the computed one.
  void Look() {
    const double computed = ComputedLeft();
    lookedAt_ = now_;
    if (computed < 0) return;
    if (shownEnd_ < 0) {
      shownEnd_ = now_ + computed;
      return;
    }
    const double before = std::max(0.0, shownEnd_ - now_);
    double left = std::clamp(computed, before / kMostChange, before * kMostChange + kSampleSeconds);
    // The closing steps are the last: their time left is what it says.
    if (phase_ == RunPhase::Closing) left = computed;
    shownEnd_ = now_ + left;
  }

  std::size_t total_ = 0, done_ = 0;
  double now_ = 0, closing_ = 0, smoothed_ = 0;
  int samples_ = 0, agreeing_ = 0;
  bool settled_ = false;
  std::deque<std::pair<double, std::size_t>> points_;  // (walking seconds, done)
  RunPhase phase_ = RunPhase::Preparing;
  double phaseStart_ = 0, walkedBefore_ = 0;
  PreparationStep step_ = PreparationStep::SwitchTriggersOff;
  std::size_t committing_ = 0, committed_ = 0;
  double commitSeconds_ = 0, committedWalk_ = 0, groupStart_ = 0;
  bool commits_ = false;  // the run commits (no preview)
  double lookedAt_ = 0, shownEnd_ = -1, stopAt_ = -1;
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

}  // namespace avgcost
