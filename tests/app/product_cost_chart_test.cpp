// The single product's chart: readable axes, a legend beside the lines and
// not on them, and its own resizable window.
#include <gtest/gtest.h>

#include <QChart>
#include <QDateTimeAxis>
#include <QLegend>
#include <QLineSeries>
#include <QTest>
#include <QToolButton>
#include <QValueAxis>
#include <utility>
#include <vector>

#include "app/product_cost_chart.h"

namespace avgcost::test {
namespace {

struct SpanCase {
  double low, high;
};

TEST(ValueAxisSpan, LeavesRoomButStaysAtZeroOrAboveForValuesThatAre) {
  const SpanCase cases[] = {{300, 510}, {503.13, 503.13}, {0, 0}, {0, 18}, {0.5, 0.7}, {-40, 120}, {-7, -7}};
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.low << ".." << c.high);
    const AxisSpan span = ValueAxisSpan(c.low, c.high);
    EXPECT_LT(span.low, span.high);
    EXPECT_LE(span.low, c.low);
    EXPECT_GT(span.high, c.high);
    if (c.low >= 0)
      EXPECT_GE(span.low, 0);
    else
      EXPECT_LT(span.low, c.low);
  }
}

TEST(RoundTickInterval, IsOneTwoOrFiveTimesAPowerOfTenAtOrAboveTheRawStep) {
  const std::pair<double, double> cases[] = {{177, 200}, {265, 500}, {0.03, 0.05}, {1, 1}, {7.2, 10}, {1200, 2000}};
  for (const auto& [raw, round] : cases) EXPECT_DOUBLE_EQ(RoundTickInterval(raw), round) << raw;
}

// A ledger of `costs` on successive days, 10 more pieces each row.
std::vector<TracePoint> Ledger(const std::vector<double>& costs) {
  std::vector<TracePoint> points;
  int day = 1;
  for (double cost : costs) {
    TracePoint p;
    p.billDate = QStringLiteral("2024/03/%1").arg(day++, 2, 10, QLatin1Char('0')).toStdString();
    p.onHandAfter = 10.0 * day;
    p.avgAfter = cost;
    p.movesAverage = day % 2 == 0;
    points.push_back(p);
  }
  return points;
}

class ProductCostChartTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The strip's size in the designed window.
    chart_.resize(530, 130);
    chart_.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&chart_));
  }
  ProductCostChart chart_;
};

TEST_F(ProductCostChartTest, TheAxesAreTitledAndTheCostAxisFollowsTheData) {
  chart_.SetTrace(QStringLiteral("P000048"), Ledger({503.13, 480, 296.5, 510}));
  EXPECT_EQ(chart_.CostAxis()->titleText(), QStringLiteral("average cost"));
  EXPECT_EQ(chart_.QuantityAxis()->titleText(), QStringLiteral("on hand"));
  EXPECT_FALSE(chart_.DateAxis()->titleText().isEmpty());
  EXPECT_GE(chart_.CostAxis()->min(), 0);
  EXPECT_LE(chart_.CostAxis()->min(), 296.5);
  EXPECT_GE(chart_.CostAxis()->max(), 510);
  // The axis spans the data with a little room, not a round multiple of it.
  EXPECT_LE(chart_.CostAxis()->max(), 510 + 0.1 * (510 - 296.5));
  EXPECT_GE(chart_.CostAxis()->min(), 296.5 - 0.1 * (510 - 296.5));
  EXPECT_EQ(chart_.CostAxis()->tickType(), QValueAxis::TicksDynamic);
  EXPECT_DOUBLE_EQ(chart_.CostAxis()->tickInterval(), RoundTickInterval(chart_.CostAxis()->tickInterval()));
  // Costs from near 0 start the axis at 0, not below.
  chart_.SetTrace(QStringLiteral("P000048"), Ledger({461.8, 16.889, 503.13}));
  EXPECT_EQ(chart_.CostAxis()->min(), 0);

  // A negative average is drawn where it is.
  chart_.SetTrace(QStringLiteral("P000049"), Ledger({12, -3.5, 8}));
  EXPECT_LT(chart_.CostAxis()->min(), -3.5);
  EXPECT_GE(chart_.CostAxis()->max(), 12);
}

TEST_F(ProductCostChartTest, TheLegendStaysOutOfThePlot) {
  chart_.SetTrace(QStringLiteral("P000048"), Ledger({503.13, 480, 296.5, 510}));
  for (const QSize size : {QSize(530, 130), QSize(530, 200), QSize(900, 600)}) {
    SCOPED_TRACE(testing::Message() << size.width() << "x" << size.height());
    chart_.resize(size);
    QApplication::processEvents();
    QChart* chart = chart_.Chart();
    ASSERT_TRUE(chart->legend()->isVisible());
    EXPECT_FALSE(chart->legend()->geometry().intersects(chart->plotArea()))
        << "legend " << chart->legend()->geometry().height() << " high at " << chart->legend()->geometry().top()
        << ", plot from " << chart->plotArea().top();
    // The button that opens the larger window covers no part of the plot.
    const QRect button = chart_.LargerButton()->geometry();
    EXPECT_FALSE(QRectF(button).intersects(chart->plotArea()));
  }
}

TEST_F(ProductCostChartTest, TheLargerWindowIsResizableAndFollowsTheStrip) {
  chart_.SetTrace(QStringLiteral("P000048"), Ledger({503.13, 480, 296.5, 510}));
  QTest::mouseClick(chart_.LargerButton(), Qt::LeftButton);
  ProductCostChart* larger = chart_.LargerChart();
  ASSERT_NE(larger, nullptr);
  ASSERT_TRUE(QTest::qWaitForWindowExposed(larger));
  EXPECT_TRUE(larger->isWindow());
  EXPECT_TRUE(larger->windowTitle().contains(QStringLiteral("P000048")));
  EXPECT_GT(larger->width(), chart_.width());
  EXPECT_NE(larger->minimumSize(), larger->maximumSize()) << "the operator can resize it";
  larger->resize(1200, 800);
  QApplication::processEvents();
  EXPECT_EQ(larger->size(), QSize(1200, 800));
  EXPECT_EQ(larger->AverageSeries()->count(), 4);
  EXPECT_EQ(larger->Chart()->title(), QStringLiteral("P000048"));

  // The next product's trace is drawn there too; a cleared chart closes it.
  chart_.SetTrace(QStringLiteral("P000049"), Ledger({12, 8}));
  ASSERT_EQ(chart_.LargerChart(), larger);
  EXPECT_EQ(larger->AverageSeries()->count(), 2);
  EXPECT_TRUE(larger->windowTitle().contains(QStringLiteral("P000049")));
  chart_.Clear();
  EXPECT_FALSE(larger->isVisible());
}

}  // namespace
}  // namespace avgcost::test
