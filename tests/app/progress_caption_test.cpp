// The count, rate, time left and time spent written on the window's bar,
// and the estimate behind them.
#include <gtest/gtest.h>

#include <QLocale>
#include <algorithm>
#include <vector>

#include "app/progress_caption.h"

namespace avgcost::test {
namespace {

struct CaptionCase {
  ProgressFigures figures;
  const char* caption;
};

TEST(ProgressCaption, CountRateTimeLeftAndTimeSpent) {
  const QLocale before;
  QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
  const CaptionCase cases[] = {
      {{0, 1797, 0, 0, 0, false}, "0 / 1,797 products  estimating...  spent 0:00"},
      {{400, 1797, 133.3, 10, 3, true}, "400 / 1,797 products  133.3/s  left 0:10  spent 0:03"},
      {{10, 4000, 1, 3990, 10, true}, "10 / 4,000 products  1.0/s  left 1:06:30  spent 0:10"},
  };
  for (const auto& c : cases) EXPECT_EQ(ProgressCaption(c.figures).toStdString(), c.caption);
  EXPECT_EQ(ProgressEndCaption(5, 5, 62).toStdString(), "5 / 5 products  done in 1:02");
  QLocale::setDefault(before);
}

// Each phase is named, with its own time; a stop says what it waits for.
TEST(ProgressCaption, EachPhaseIsNamedWithItsTime) {
  const QLocale before;
  QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
  auto figures = [](RunPhase phase, bool settled, bool stopping) {
    ProgressFigures f{10457, 14384, 50, 339, 569, settled, phase, 12, 3200};
    f.step = PreparationStep::StandardCostPass;
    f.stopping = stopping;
    f.stopSeconds = 1;
    return f;
  };
  const CaptionCase cases[] = {
      {figures(RunPhase::Preparing, false, false), "preparing: standard cost pre-pass 0:12  spent 9:29"},
      {figures(RunPhase::Committing, true, false),
       "10,457 / 14,384 products  writing 3,200 to the database 0:12  left 5:39  spent 9:29"},
      {figures(RunPhase::Committing, false, false),
       "10,457 / 14,384 products  writing 3,200 to the database 0:12  spent 9:29"},
      {figures(RunPhase::Closing, true, false), "finishing... 0:12  left about 5:39  spent 9:29"},
      {figures(RunPhase::Preparing, false, true), "stopping: cancelling standard cost pre-pass 0:01"},
      {figures(RunPhase::Walking, true, true), "stopping: undoing the product in flight 0:01"},
      {figures(RunPhase::Committing, true, true),
       "stopping: writing the 3,200 products calculated before the stop 0:12  left about 5:39"},
      {figures(RunPhase::Closing, false, true), "stopping: finishing... 0:12"},
  };
  for (const auto& c : cases) EXPECT_EQ(ProgressCaption(c.figures).toStdString(), c.caption);
  QLocale::setDefault(before);
}

// Products done by the end of each second of a run.
struct RateCase {
  const char* what;
  std::size_t total;
  std::vector<std::size_t> doneBySecond;
  bool settled;
  double perSecond;  // when settled, within 5 %
  long secondsLeft;  // when settled, within 5 %
};

TEST(ProgressEstimate, SettlesOnASteadyRecentRateAndIgnoresOldBursts) {
  auto steady = [](std::size_t perSecond, int seconds, std::size_t from = 0) {
    std::vector<std::size_t> done;
    for (int s = 1; s <= seconds; ++s) done.push_back(from + perSecond * s);
    return done;
  };
  // A slow start, then 100 a second for 25 s: the rate is the recent one.
  std::vector<std::size_t> slowStart = steady(10, 10);
  for (std::size_t d : steady(100, 25, 100)) slowStart.push_back(d);
  // Bursts between commits: 200 in one second, none in the next.
  std::vector<std::size_t> bursts;
  for (int s = 1; s <= 20; ++s) bursts.push_back(static_cast<std::size_t>(200 * ((s + 1) / 2)));
  // Each second twice the one before: never settles.
  std::vector<std::size_t> growing;
  for (int s = 0; s < 12; ++s) growing.push_back(std::size_t{1} << s);
  const RateCase cases[] = {
      {"two seconds are too few", 1000, steady(50, 2), false, 0, 0},
      {"a steady rate settles", 1000, steady(50, 6), true, 50, 14},
      {"a slow start weighs no more", 10000, slowStart, true, 100, 71},
      {"bursts between commits average out", 10000, bursts, true, 100, 80},
      {"a rate that keeps changing never settles", 100000, growing, false, 0, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    ProgressEstimate estimate;
    estimate.Start(c.total, 0);
    double second = 0;
    for (std::size_t done : c.doneBySecond) estimate.Observe(done, ++second);
    const ProgressFigures f = estimate.Figures();
    EXPECT_EQ(f.settled, c.settled);
    EXPECT_EQ(f.secondsSpent, static_cast<long>(second));
    EXPECT_EQ(f.done, c.doneBySecond.back());
    if (!c.settled) {
      EXPECT_EQ(f.secondsLeft, 0);
      continue;
    }
    EXPECT_NEAR(f.perSecond, c.perSecond, c.perSecond * 0.05);
    EXPECT_NEAR(static_cast<double>(f.secondsLeft), static_cast<double>(c.secondsLeft), c.secondsLeft * 0.05 + 1);
  }
}

// The closing steps count in the time left; once settled, a slow second
// does not take the estimate back to "estimating...".
TEST(ProgressEstimate, CountsTheClosingStepsAndStaysSettled) {
  long left[2] = {};
  for (int closing : {0, 30}) {
    ProgressEstimate estimate;
    estimate.SetClosingSeconds(closing);
    estimate.Start(1000, 0);
    for (int s = 1; s <= 6; ++s) estimate.Observe(static_cast<std::size_t>(50 * s), s);
    ASSERT_TRUE(estimate.Figures().settled);
    left[closing != 0] = estimate.Figures().secondsLeft;
    estimate.Observe(300, 7);  // nothing done in that second
    EXPECT_TRUE(estimate.Figures().settled);
  }
  EXPECT_EQ(left[1], left[0] + 30);
}

// A run as its observer hears it: `preparing` seconds before the list,
// then products walked at `perSecond`, committed in groups as the engine
// makes them (the first after a second, each later one walking ten times
// as long as the last commit took), a commit taking `commitPerProduct`
// seconds for each product in it (more as the file grows: `commitGrowth` a
// commit), then the closing steps. The estimate is looked at every second.
struct SimulatedRun {
  const char* what;
  double preparing;
  std::size_t total;
  double perSecond, commitPerProduct, commitGrowth, closing;
};

struct Look {
  double at;
  ProgressFigures figures;
};

std::vector<Look> Simulate(const SimulatedRun& run, double& end) {
  ProgressEstimate estimate;
  estimate.SetClosingSeconds(run.closing);
  std::vector<Look> looks;
  double now = 0, nextLook = 1;
  auto passTo = [&](double until) {
    for (; nextLook <= until; nextLook += 1) {
      estimate.Tick(nextLook);
      looks.push_back({nextLook, estimate.Figures()});
    }
    now = until;
  };
  estimate.Preparing(PreparationStep::SwitchTriggersOff, 0);
  passTo(run.preparing);
  estimate.Start(run.total, now);
  std::size_t done = 0, inGroup = 0;
  double groupStart = now, group = 1, perProduct = run.commitPerProduct;
  while (done < run.total) {
    passTo(now + 1 / run.perSecond);
    estimate.Observe(++done, now);
    ++inGroup;
    const bool preview = run.commitPerProduct == 0;
    if ((!preview && now - groupStart >= group) || done == run.total) {
      const double commit = perProduct * static_cast<double>(inGroup);
      if (!preview) estimate.CommitStarted(inGroup, now);
      passTo(now + commit);
      if (!preview) estimate.CommitEnded(now);
      perProduct *= run.commitGrowth;
      group = std::max(1.0, 10 * commit);
      inGroup = 0;
      groupStart = now;
    }
  }
  estimate.ClosingStarted(now);
  passTo(now + run.closing);
  end = now;
  return looks;
}

// In a healthy run the time left counts the commits and the closing steps,
// never more than doubles or halves from one second to the next, and the
// time spent counts from the click.
TEST(ProgressEstimate, TheTimeLeftCountsTheCommitsAndNeverJumps) {
  const SimulatedRun runs[] = {
      {"16,000 products, each commit dearer than the last", 28, 16000, 60, 0.004, 1.05, 20},
      {"2,000 products, one long last commit", 3, 2000, 150, 0.004, 1.0, 2},
      {"a preview: no commits", 1, 4000, 300, 0, 1.0, 0},
  };
  for (const auto& run : runs) {
    SCOPED_TRACE(run.what);
    double end = 0;
    const std::vector<Look> looks = Simulate(run, end);
    ASSERT_FALSE(looks.empty());
    EXPECT_EQ(looks.back().figures.secondsSpent, static_cast<long>(looks.back().at));
    const ProgressFigures* before = nullptr;
    for (const Look& look : looks) {
      const ProgressFigures& f = look.figures;
      if (before && before->settled && f.settled && before->secondsLeft >= 10) {
        EXPECT_LE(f.secondsLeft, 2 * before->secondsLeft) << "at " << look.at;
        EXPECT_GE(2 * f.secondsLeft, before->secondsLeft) << "at " << look.at;
      }
      // Past the first tenth of the walk, within a quarter of the truth.
      const double truth = end - look.at;
      if (f.settled && f.done > run.total / 10 && truth >= 20)
        EXPECT_NEAR(static_cast<double>(f.secondsLeft), truth, truth * 0.25) << "at " << look.at;
      before = &f;
    }
  }
}

// A stop: the walk left is no longer counted, the commit under way and the
// closing steps are, and the figures say what the stop waits for.
TEST(ProgressEstimate, AStopCountsOnlyWhatItWaitsFor) {
  ProgressEstimate estimate;
  estimate.SetClosingSeconds(5);
  estimate.Start(10000, 2);
  for (int s = 1; s <= 10; ++s) estimate.Observe(static_cast<std::size_t>(100 * s), 2 + s);
  estimate.CommitStarted(1000, 12);
  estimate.CommitEnded(22);  // 10 s for 1,000 products
  estimate.Observe(1100, 23);
  estimate.StopRequested(23.5);
  ProgressFigures f = estimate.Figures();
  EXPECT_TRUE(f.stopping);
  EXPECT_EQ(f.phase, RunPhase::Walking);
  estimate.CommitStarted(100, 24);
  for (double s = 25; s <= 40; s += 1) estimate.Tick(s);
  f = estimate.Figures();
  EXPECT_EQ(f.phase, RunPhase::Committing);
  EXPECT_EQ(f.committing, 100u);
  EXPECT_EQ(f.stopSeconds, 16);
  EXPECT_EQ(f.phaseSeconds, 16);
  // 1 s of commit left over (100 products at 0.01 s took longer already)
  // is 0, and the closing steps' 5 s.
  EXPECT_NEAR(f.secondsLeft, 5, 2);
}

}  // namespace
}  // namespace avgcost::test
