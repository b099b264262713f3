#include "app/product_cost_chart.h"

#include <QChart>
#include <QChartView>
#include <QCursor>
#include <QDateTime>
#include <QDateTimeAxis>
#include <QLineSeries>
#include <QLocale>
#include <QScatterSeries>
#include <QShortcut>
#include <QToolButton>
#include <QToolTip>
#include <QVBoxLayout>
#include <QValueAxis>
#include <algorithm>
#include <cmath>

#include "app/qt_text.h"
#include "app/remembered_view.h"
#include "app/table_number.h"

namespace avgcost {
namespace {

// Ledger dates come as the database writes them; a row without a readable
// date keeps its place after the one before.
QDateTime LedgerDate(const std::string& text) {
  const QString date = FromUtf8(text).trimmed();
  for (const char* format : {"yyyy/MM/dd", "yyyy-MM-dd", "yyyy.MM.dd", "yyyyMMdd"}) {
    const QDate parsed = QDate::fromString(date.left(10), QLatin1String(format));
    if (parsed.isValid()) return parsed.startOfDay(Qt::UTC);
  }
  return {};
}

// A value axis over the span of the data, its ticks on round numbers
// (multiples of 1, 2 or 5 times a power of ten) about `intervals` apart:
// rounding the range itself instead could double it and flatten the line.
void Span(QValueAxis* axis, double low, double high, int intervals) {
  const AxisSpan span = ValueAxisSpan(low, high);
  axis->setRange(span.low, span.high);
  const double interval = RoundTickInterval((span.high - span.low) / intervals);
  axis->setTickType(QValueAxis::TicksDynamic);
  axis->setTickAnchor(0);
  axis->setTickInterval(interval);
  axis->setLabelFormat(interval >= 1 ? QStringLiteral("%.0f") : QStringLiteral("%g"));
}

const QString kLargerGeometryKey = QStringLiteral("chart/geometry");

}  // namespace

int NearestPoint(const QList<QPointF>& points, const QPointF& at) {
  int best = -1;
  double bestX = 0, bestY = 0;
  for (int i = 0; i < points.size(); ++i) {
    const double dx = std::abs(points[i].x() - at.x()), dy = std::abs(points[i].y() - at.y());
    if (best < 0 || dx < bestX || (dx == bestX && dy < bestY)) {
      best = i;
      bestX = dx;
      bestY = dy;
    }
  }
  return best;
}

QString TracePointText(const TracePoint& p) {
  return ProductCostChart::tr("%1  %2 %3\nquantity %4, on hand %5\naverage cost %6")
      .arg(FromUtf8(p.billDate).trimmed(), FromUtf8(p.keyInTime).trimmed(), FromUtf8(p.flag).trimmed(),
           TableNumber(p.qty, NumberKind::Quantity), TableNumber(p.onHandAfter, NumberKind::Quantity),
           TableNumber(p.avgAfter, NumberKind::Cost));
}

double RoundTickInterval(double raw) {
  if (!(raw > 0)) return 1;
  const double power = std::pow(10.0, std::floor(std::log10(raw)));
  const double fraction = raw / power;
  return (fraction <= 1 ? 1 : fraction <= 2 ? 2 : fraction <= 5 ? 5 : 10) * power;
}

AxisSpan ValueAxisSpan(double low, double high) {
  // Room above and below the drawn values, so a flat line is not on the edge.
  const double margin = std::max((high - low) * 0.08, std::max(std::abs(high), 1.0) * 0.02);
  AxisSpan span{low - margin, high + margin};
  if (low >= 0) span.low = std::max(span.low, 0.0);
  return span;
}

ProductCostChart::ProductCostChart(QWidget* parent, Size size) : QWidget(parent), size_(size) {
  setObjectName(size == Size::Strip ? QStringLiteral("ProductCostChart") : QStringLiteral("ProductCostChartLarge"));
  chart_ = new QChart;
  // Above the plot, beside the title: below it, in the short strip, it
  // took the room of the lines.
  chart_->legend()->setAlignment(Qt::AlignTop);
  chart_->setMargins(QMargins(2, 2, 2, 2));
  average_ = new QLineSeries;
  average_->setName(tr("average cost"));
  quantity_ = new QLineSeries;
  quantity_->setName(tr("on hand"));
  moves_ = new QScatterSeries;
  moves_->setName(tr("purchases / assembly output"));
  moves_->setMarkerSize(size == Size::Strip ? 7 : 9);
  chart_->addSeries(quantity_);
  chart_->addSeries(average_);
  chart_->addSeries(moves_);

  dates_ = new QDateTimeAxis;
  dates_->setFormat(QStringLiteral("yyyy/MM/dd"));
  dates_->setTitleText(tr("date"));
  costAxis_ = new QValueAxis;
  costAxis_->setTitleText(tr("average cost"));
  qtyAxis_ = new QValueAxis;
  qtyAxis_->setTitleText(tr("on hand"));
  // Each axis in its series' colour, so which line reads on which side is
  // plain without the legend.
  costAxis_->setLinePenColor(average_->color());
  qtyAxis_->setLinePenColor(quantity_->color());
  if (size == Size::Strip) {
    // The strip under the table is short: few, small labels and titles, or
    // Qt elides every one of them.
    QFont small = font();
    small.setPointSizeF(std::max(6.0, small.pointSizeF() * 0.8));
    for (QAbstractAxis* axis : {static_cast<QAbstractAxis*>(dates_), static_cast<QAbstractAxis*>(costAxis_),
                                static_cast<QAbstractAxis*>(qtyAxis_)}) {
      axis->setLabelsFont(small);
      axis->setTitleFont(small);
    }
    chart_->legend()->setFont(small);
    dates_->setTickCount(4);
    // The dates speak for themselves; their title would cost a line.
    dates_->setTitleVisible(false);
  } else {
    dates_->setTickCount(7);
  }
  chart_->addAxis(dates_, Qt::AlignBottom);
  chart_->addAxis(costAxis_, Qt::AlignLeft);
  chart_->addAxis(qtyAxis_, Qt::AlignRight);
  for (QAbstractSeries* series : {static_cast<QAbstractSeries*>(average_), static_cast<QAbstractSeries*>(moves_)}) {
    series->attachAxis(dates_);
    series->attachAxis(costAxis_);
  }
  quantity_->attachAxis(dates_);
  quantity_->attachAxis(qtyAxis_);

  view_ = new QChartView(chart_, this);
  view_->setRenderHint(QPainter::Antialiasing);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(view_);
  if (size == Size::Strip) {
    larger_ = new QToolButton(view_);
    larger_->setObjectName(QStringLiteral("ShowLargerChart"));
    larger_->setText(tr("En&large"));
    larger_->setToolTip(tr("Shows the chart in a window of its own, which can be resized"));
    larger_->setAutoRaise(true);
    connect(larger_, &QToolButton::clicked, this, &ProductCostChart::ShowLarger);
  } else {
    resize(960, 600);
    RestoreGeometry(this, kLargerGeometryKey);  // as the operator left it last
    // Esc closes the chart's own window, as it does a dialog.
    auto* close = new QShortcut(QKeySequence(Qt::Key_Escape), this);
    close->setContext(Qt::WidgetWithChildrenShortcut);
    connect(close, &QShortcut::activated, this, &QWidget::close);
  }
  // The row under the pointer, on the average's line and its marks.
  connect(average_, &QLineSeries::hovered, this, &ProductCostChart::Hovered);
  connect(moves_, &QScatterSeries::hovered, this, &ProductCostChart::Hovered);
  Clear();
}

ProductCostChart::~ProductCostChart() {
  if (size_ == Size::Window) RememberGeometry(this, kLargerGeometryKey);
}

void ProductCostChart::Hovered(const QPointF& point, bool on) {
  const int at = on ? NearestPoint(average_->points(), point) : -1;
  hoverText_ = at >= 0 && at < static_cast<int>(points_.size()) ? TracePointText(points_[at]) : QString();
  if (hoverText_.isEmpty())
    QToolTip::hideText();
  else
    QToolTip::showText(QCursor::pos(), hoverText_, view_);
}

void ProductCostChart::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  PlaceLargerButton();
}

// In the top right corner, in the title's line, clear of the plot.
void ProductCostChart::PlaceLargerButton() {
  if (!larger_) return;
  larger_->adjustSize();
  larger_->move(view_->width() - larger_->width() - 2, 2);
  larger_->raise();
}

void ProductCostChart::Clear() {
  ClearSeries();
  if (largerChart_) largerChart_->close();
}

void ProductCostChart::ClearSeries() {
  productId_.clear();
  points_.clear();
  average_->clear();
  quantity_->clear();
  moves_->clear();
  chart_->setTitle(QString());
}

void ProductCostChart::ShowLarger() {
  if (!largerChart_) {
    // A window of its own, closed with the main one and resizable.
    largerChart_ = new ProductCostChart(this, Size::Window);
    largerChart_->setWindowFlag(Qt::Window);
    largerChart_->setAttribute(Qt::WA_DeleteOnClose);
  }
  largerChart_->SetTrace(productId_, points_);
  largerChart_->show();
  largerChart_->raise();
  largerChart_->activateWindow();
}

void ProductCostChart::SetTrace(const QString& productId, const std::vector<TracePoint>& points) {
  ClearSeries();
  productId_ = productId;
  points_ = points;
  if (size_ == Size::Window) {
    chart_->setTitle(productId);
    setWindowTitle(tr("Average cost and on-hand quantity - %1").arg(productId));
  }
  // The strip's product is in the table's row right above it.
  if (largerChart_) largerChart_->SetTrace(productId, points);
  QList<QPointF> average, quantity, moves;
  double avgLow = 0, avgHigh = 0, qtyLow = 0, qtyHigh = 0;
  qint64 last = 0;
  bool first = true;
  // The opening balance carries an old date of its own: it is drawn where
  // the ledger's rows begin.
  qint64 start = 0;
  if (points.size() > 1) {
    const QDateTime second = LedgerDate(points[1].billDate);
    if (second.isValid()) start = second.toMSecsSinceEpoch();
  }
  for (const TracePoint& p : points) {
    const QDateTime date = LedgerDate(p.billDate);
    qint64 x = date.isValid() ? date.toMSecsSinceEpoch() : last;
    if (first && start > x) x = start;
    last = x;
    // The quantity holds until the next row moves it: drawn as steps.
    if (!quantity.isEmpty()) quantity.append(QPointF(x, quantity.back().y()));
    quantity.append(QPointF(x, p.onHandAfter));
    average.append(QPointF(x, p.avgAfter));
    if (p.movesAverage) moves.append(QPointF(x, p.avgAfter));
    if (first) {
      avgLow = avgHigh = p.avgAfter;
      qtyLow = qtyHigh = p.onHandAfter;
      first = false;
    }
    avgLow = std::min(avgLow, p.avgAfter);
    avgHigh = std::max(avgHigh, p.avgAfter);
    qtyLow = std::min(qtyLow, p.onHandAfter);
    qtyHigh = std::max(qtyHigh, p.onHandAfter);
  }
  average_->replace(average);
  quantity_->replace(quantity);
  moves_->replace(moves);
  if (points.empty()) return;

  const qint64 from = average.front().x(), to = average.back().x();
  const qint64 day = 24 * 3600 * 1000LL;
  dates_->setRange(QDateTime::fromMSecsSinceEpoch(from - day, Qt::UTC),
                   QDateTime::fromMSecsSinceEpoch(std::max(to, from) + day, Qt::UTC));
  const int intervals = size_ == Size::Strip ? 3 : 8;
  Span(costAxis_, avgLow, avgHigh, intervals);
  Span(qtyAxis_, std::min(qtyLow, 0.0), qtyHigh, intervals);
}

}  // namespace avgcost
