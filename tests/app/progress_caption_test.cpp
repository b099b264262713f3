// The count, rate, time left and time spent written on the window's bar,
// and the estimate behind them.
#include <gtest/gtest.h>

#include <QLocale>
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

// The closing steps say how long they took last time, when a run said it.
TEST(ProgressCaption, TheClosingStepsSayTheLastRunsTime) {
  EXPECT_EQ(ClosingCaption(0).toStdString(), "finishing...");
  EXPECT_EQ(ClosingCaption(4.6).toStdString(), "finishing... about 0:05");
  EXPECT_EQ(ClosingCaption(75).toStdString(), "finishing... about 1:15");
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
  ProgressEstimate estimate;
  estimate.Start(1000, 0);
  for (int s = 1; s <= 6; ++s) estimate.Observe(static_cast<std::size_t>(50 * s), s);
  ASSERT_TRUE(estimate.Figures().settled);
  const long left = estimate.Figures().secondsLeft;
  estimate.SetClosingSeconds(30);
  EXPECT_EQ(estimate.Figures().secondsLeft, left + 30);
  estimate.Observe(300, 7);  // nothing done in that second
  EXPECT_TRUE(estimate.Figures().settled);
}

}  // namespace
}  // namespace avgcost::test
