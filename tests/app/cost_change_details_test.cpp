// The cost change page's daily details: the need-attention view and its
// share, the summary cut with its tooltip, sort arrows that point the way
// the rows run, the CSV's dated name and the rows shown, values under the
// pointer on the chart, and sizes remembered between starts.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QDate>
#include <QDir>
#include <QHeaderView>
#include <QLineSeries>
#include <QPainter>
#include <QSpinBox>
#include <QStyleOptionHeader>
#include <QTableWidget>
#include <QTest>
#include <fstream>
#include <sstream>

#include "app/cost_change_tab.h"
#include "app/product_cost_chart.h"
#include "app/remembered_view.h"
#include "app/sort_arrow_style.h"
#include "support/temp_dir.h"

namespace avgcost::test {
namespace {

// Supplies five products that fall on different sides of the attention and failure rules. The
// fixture holds no tab: the tests that need one build it after the remembered view is cleared.
class CostChangeDetails : public ::testing::Test {
 protected:
  CostChangeDetails() {
    // Remembered values outlive a tab, so without this a share left by another test would change
    // the expected counts.
    ForgetRememberedView();
    report_.ProductFinished({"STEADY", 10.0, 11.0, 20, 3, ProductOutcome::Reset, ""});    // +10 %
    report_.ProductFinished({"JUMP", 10.0, 13.0, 20, 3, ProductOutcome::Reset, ""});      // +30 %
    report_.ProductFinished({"ZERO", 10.0, 0.0, 5, 3, ProductOutcome::Reset, ""});        // 0 with stock
    report_.ProductFinished({"OVERSOLD", 10.0, 10.5, -3, 3, ProductOutcome::Reset, ""});  // negative stock
    report_.ProductFinished({"BROKEN", 10.0, 0, 0, 2, ProductOutcome::Failed, "refused"});
  }

  QStringList ShownIds(CostChangeTab& tab) {
    QStringList ids;
    QTableWidget* table = tab.Table();
    for (int r = 0; r < table->rowCount(); ++r)
      if (!table->isRowHidden(r)) ids << table->item(r, CostChangeTab::Product)->text();
    // Sorted by name, so expected lists must be alphabetical and do not depend on the table's row
    // order.
    ids.sort();
    return ids;
  }

  CostReport report_;
  TempDir folder_;
};

TEST_F(CostChangeDetails, TheNeedAttentionViewListsByTheRulesAndTheShareIsRemembered) {
  // -1 tells a signal that never came from one that counted 0.
  int counted = -1;
  {
    // The inner scope ends this tab before the next one is built, so the share checked there must
    // have been stored outside it.
    CostChangeTab tab;
    QObject::connect(&tab, &CostChangeTab::AttentionCounted, [&](int n) { counted = n; });
    tab.ShowRun(report_, {}, QString(), false);
    // JUMP rose by 30 %, below the share of 50, and BROKEN has a failed outcome, so neither
    // counts.
    EXPECT_EQ(counted, 2);  // ZERO and OVERSOLD at the first 50 %
    EXPECT_TRUE(tab.AttentionBox()->text().contains("(2)")) << tab.AttentionBox()->text().toStdString();
    EXPECT_EQ(CostChangeTab::Caption(2), "Cost changes (2 need attention)");
    EXPECT_EQ(CostChangeTab::Caption(0), "Cost changes");

    tab.SetAttentionOnly(true);
    EXPECT_EQ(ShownIds(tab), (QStringList{"OVERSOLD", "ZERO"}));
    // The reasons where the pointer rests.
    const auto zero = tab.Table()->findItems("ZERO", Qt::MatchExactly);
    ASSERT_EQ(zero.size(), 1);
    EXPECT_TRUE(zero.front()->toolTip().contains("0 with stock on hand")) << zero.front()->toolTip().toStdString();

    // At 20 the 30 % rise of JUMP comes in, while STEADY at 10 % stays out.
    tab.SetAttentionPercent(20);
    EXPECT_EQ(counted, 3);
    EXPECT_EQ(ShownIds(tab), (QStringList{"JUMP", "OVERSOLD", "ZERO"}));
    // One view at a time: the failed products alone replace it.
    tab.SetFailedOnly(true);
    EXPECT_FALSE(tab.AttentionBox()->isChecked());
    EXPECT_EQ(ShownIds(tab), (QStringList{"BROKEN"}));
  }
  CostChangeTab next;
  EXPECT_EQ(next.AttentionPercentBox()->value(), 20);
  next.ShowRun(report_, {}, QString(), false);
  EXPECT_EQ(next.AttentionCount(), 3);
}

TEST_F(CostChangeDetails, TheCsvOffersADatedNameInTheLastFolderAndCanTakeTheShownRowsOnly) {
  CostChangeTab tab;
  tab.ShowRun(report_, {}, QString(), false);
  const QString today = QDate::currentDate().toString(Qt::ISODate);
  EXPECT_EQ(QFileInfo(tab.DefaultCsvPath()).fileName(), "cost-changes-" + today + ".csv");

  tab.SetAttentionOnly(true);
  ASSERT_TRUE(tab.Filtered());
  const QString shown = QString::fromStdString((folder_ / "shown.csv").string());
  ASSERT_TRUE(tab.SaveCsv(shown, true)) << tab.Error().toStdString();
  std::ifstream in(shown.toStdString());
  std::stringstream text;
  text << in.rdbuf();
  const QStringList lines = QString::fromStdString(text.str()).split(u'\n', Qt::SkipEmptyParts);
  ASSERT_EQ(lines.size(), 3) << text.str();  // the header, OVERSOLD and ZERO
  EXPECT_TRUE(lines[1].startsWith("ZERO,") || lines[2].startsWith("ZERO,")) << text.str();
  // The next save starts in the folder of this one.
  EXPECT_EQ(QFileInfo(tab.DefaultCsvPath()).absolutePath(), QFileInfo(shown).absolutePath());

  // The filter is still on, but false asks for the whole report: a header and five products make 6
  // lines. The same path is written again, and appending would have given 9.
  ASSERT_TRUE(tab.SaveCsv(shown, false));
  std::ifstream all(shown.toStdString());
  std::string line;
  int count = 0;
  while (std::getline(all, line)) ++count;
  EXPECT_EQ(count, 6);
}

TEST_F(CostChangeDetails, ANarrowSummaryIsCutWithTheWholeTextAsItsTooltip) {
  CostChangeTab tab;
  tab.ShowRun(report_, {}, QString(), false);
  tab.resize(543, 260);  // the page at the window's designed size
  tab.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&tab));
  ElidedLabel* summary = tab.SummaryLabel();
  // The tail is there so that the cut does not hinge on the width of the test machine's font.
  summary->SetFullText(summary->text() + QStringLiteral(", and a tail long enough to pass any width of the page"));
  EXPECT_TRUE(summary->Elided());
  EXPECT_EQ(summary->toolTip(), summary->text());
  EXPECT_TRUE(summary->text().endsWith("the page"));  // the text itself stays whole

  tab.resize(3000, 260);
  QTest::qWait(0);
  EXPECT_FALSE(summary->Elided());
  EXPECT_TRUE(summary->toolTip().isEmpty());
}

// Records the sort indicator the header asks the base style to draw.
class RecordingStyle : public QProxyStyle {
 public:
  void drawPrimitive(PrimitiveElement element, const QStyleOption* option, QPainter* painter,
                     const QWidget* widget) const override {
    // The cast gives null for options of another kind, so only header arrows are recorded.
    if (const auto* header = qstyleoption_cast<const QStyleOptionHeader*>(option);
        header && element == PE_IndicatorHeaderArrow)
      drawn.push_back(header->sortIndicator);
    QProxyStyle::drawPrimitive(element, option, painter, widget);
  }
  // Mutable because drawPrimitive is const in QStyle.
  mutable std::vector<int> drawn;
};

TEST_F(CostChangeDetails, TheSortArrowPointsUpWhileTheSmallestIsOnTop) {
  QTableWidget table(2, 1);
  auto* recording = new RecordingStyle;
  auto* style = new SortArrowStyle(recording);  // owns the recording style
  table.horizontalHeader()->setStyle(style);
  table.setSortingEnabled(true);
  table.resize(200, 100);
  for (const auto& [order, arrow] : {std::pair{Qt::AscendingOrder, QStyleOptionHeader::SortUp},
                                     std::pair{Qt::DescendingOrder, QStyleOptionHeader::SortDown}}) {
    // Cleared for each order, so that back() cannot be an arrow from the round before.
    recording->drawn.clear();
    table.sortByColumn(0, order);
    // Rendering into an image makes the header paint without the table being shown.
    QImage image(table.horizontalHeader()->size(), QImage::Format_RGB32);
    table.horizontalHeader()->render(&image);
    ASSERT_FALSE(recording->drawn.empty());
    EXPECT_EQ(recording->drawn.back(), arrow) << order;
  }
  // setStyle takes no ownership, and the header outlives the style deleted next, so it must let go
  // of it first.
  table.horizontalHeader()->setStyle(nullptr);
  delete style;
}

TEST_F(CostChangeDetails, TheChartSaysTheRowUnderThePointer) {
  const QList<QPointF> points{{0, 5}, {100, 6}, {100, 9}, {200, 7}};
  // The horizontal distance decides: (40, 100) lies 40 from x 0 and 60 from x 100, so its height
  // is ignored. Height only breaks the tie at x 100, where 6.2 is nearer to 6 and 8.5 nearer to 9.
  // Beyond the ends, the first or last point is given.
  const std::pair<QPointF, int> cases[] = {{{-50, 0}, 0},   {{40, 100}, 0}, {{90, 6.2}, 1},
                                           {{100, 8.5}, 2}, {{160, 0}, 3},  {{999, 9}, 3}};
  for (const auto& [at, nearest] : cases) EXPECT_EQ(NearestPoint(points, at), nearest) << at.x() << "," << at.y();
  EXPECT_EQ(NearestPoint({}, {0, 0}), -1);

  ProductCostChart chart;
  TracePoint open, buy;
  open.billDate = "2024/03/01";
  open.keyInTime = "000000-000000 000";
  open.onHandAfter = 10;
  open.avgAfter = 5;
  buy.billDate = "2024/03/02";
  buy.keyInTime = "240302-101500 007";
  buy.flag = "進貨";
  buy.qty = 12;
  buy.onHandAfter = 22;
  buy.avgAfter = 6.25;
  chart.SetTrace("P1", {open, buy});
  const QPointF second = chart.AverageSeries()->at(1);
  // The pointer is put a little off the point, so the text has to come from the nearest row and
  // not from an exact hit.
  chart.Hovered(second + QPointF(3600 * 1000.0, 0.01), true);
  EXPECT_EQ(chart.HoverText(), "2024/03/02  240302-101500 007 進貨\nquantity 12, on hand 22\naverage cost 6.250");
  // false reports that the pointer has left, which must clear the text.
  chart.Hovered(second, false);
  EXPECT_TRUE(chart.HoverText().isEmpty());
}

TEST_F(CostChangeDetails, TheEnlargedChartsSizeAndPlaceAreRemembered) {
  ProductCostChart strip;
  strip.ShowLarger();
  ASSERT_NE(strip.LargerChart(), nullptr);
  strip.LargerChart()->setGeometry(40, 50, 700, 420);
  // Read back after setting, since the window may not take the requested geometry exactly.
  const QRect left = strip.LargerChart()->geometry();
  strip.LargerChart()->close();  // deleted on close
  QTest::qWait(0);
  // Deferred deletes are posted events; they are delivered here so that the old window is gone
  // before the pointer is checked.
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  ASSERT_EQ(strip.LargerChart(), nullptr);

  // The first window no longer exists, so its size can only come from what was remembered.
  strip.ShowLarger();
  EXPECT_EQ(strip.LargerChart()->size(), left.size());
}

}  // namespace
}  // namespace avgcost::test
