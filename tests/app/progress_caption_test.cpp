// The count, rate and time left written on the window's bar.
#include <gtest/gtest.h>

#include <QLocale>

#include "app/progress_caption.h"

namespace avgcost::test {
namespace {

struct CaptionCase {
  std::size_t done, total;
  double seconds;
  const char* caption;
};

TEST(ProgressCaption, CountRateAndTimeLeft) {
  const QLocale before;
  QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
  const CaptionCase cases[] = {
      {0, 1797, 0, "0 / 1,797 products  0.0/s  left 0:00"},  // no rate yet
      {400, 1797, 3, "400 / 1,797 products  133.3/s  left 0:10"},
      {10, 4000, 10, "10 / 4,000 products  1.0/s  left 1:06:30"},
      {5, 5, 2, "5 / 5 products  2.5/s  left 0:00"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(ProgressCaption(MeasureProgress(c.done, c.total, c.seconds)).toStdString(), c.caption);
  QLocale::setDefault(before);
}

}  // namespace
}  // namespace avgcost::test
