#include "app/product_cost_chart.h"

#include <QChart>
#include <QChartView>
#include <QDateTime>
#include <QDateTimeAxis>
#include <QLineSeries>
#include <QScatterSeries>
#include <QValueAxis>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>

namespace avgcost {
namespace {

// Ledger dates come as the database writes them; a row without a readable
// date keeps its place after the one before.
QDateTime LedgerDate(const std::string& text) {
  const QString date = QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())).trimmed();
  for (const char* format : {"yyyy/MM/dd", "yyyy-MM-dd", "yyyy.MM.dd", "yyyyMMdd"}) {
    const QDate parsed = QDate::fromString(date.left(10), QLatin1String(format));
    if (parsed.isValid()) return parsed.startOfDay(Qt::UTC);
  }
  return {};
}

// Room above and below the drawn values, so a flat line is not on the edge.
void Span(QValueAxis* axis, double low, double high) {
  const double margin = std::max((high - low) * 0.08, std::max(std::abs(high), 1.0) * 0.02);
  axis->setRange(low - margin, high + margin);
  axis->applyNiceNumbers();
}

}  // namespace

ProductCostChart::ProductCostChart(QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("ProductCostChart"));
  chart_ = new QChart;
  chart_->legend()->setAlignment(Qt::AlignBottom);
  chart_->setMargins(QMargins(2, 2, 2, 2));
  average_ = new QLineSeries;
  average_->setName(QStringLiteral("平均成本"));
  quantity_ = new QLineSeries;
  quantity_->setName(QStringLiteral("庫存量"));
  moves_ = new QScatterSeries;
  moves_->setName(QStringLiteral("進貨 / 組合產出"));
  moves_->setMarkerSize(8);
  chart_->addSeries(quantity_);
  chart_->addSeries(average_);
  chart_->addSeries(moves_);
  view_ = new QChartView(chart_, this);
  view_->setRenderHint(QPainter::Antialiasing);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(view_);
  Clear();
}

void ProductCostChart::Clear() {
  average_->clear();
  quantity_->clear();
  moves_->clear();
  for (QAbstractAxis* axis : chart_->axes()) {
    chart_->removeAxis(axis);
    delete axis;
  }
  chart_->setTitle(QString());
}

void ProductCostChart::SetTrace(const QString& productId, const std::vector<TracePoint>& points) {
  Clear();
  chart_->setTitle(productId);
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

  auto* dates = new QDateTimeAxis;
  dates->setFormat(QStringLiteral("yyyy/MM/dd"));
  dates->setTickCount(5);
  const qint64 from = average.front().x(), to = average.back().x();
  const qint64 day = 24 * 3600 * 1000LL;
  dates->setRange(QDateTime::fromMSecsSinceEpoch(from - day, Qt::UTC),
                  QDateTime::fromMSecsSinceEpoch(std::max(to, from) + day, Qt::UTC));
  auto* costAxis = new QValueAxis;
  Span(costAxis, avgLow, avgHigh);
  auto* qtyAxis = new QValueAxis;
  Span(qtyAxis, std::min(qtyLow, 0.0), qtyHigh);
  // The chart sits in a short strip under the table: few, small labels,
  // or Qt elides every one of them.
  QFont small = font();
  small.setPointSizeF(std::max(6.0, small.pointSizeF() * 0.8));
  for (QValueAxis* axis : {costAxis, qtyAxis}) {
    axis->setTickCount(3);
    axis->setLabelFormat(QStringLiteral("%g"));
    axis->setLabelsFont(small);
  }
  dates->setLabelsFont(small);
  dates->setTickCount(4);
  chart_->addAxis(dates, Qt::AlignBottom);
  chart_->addAxis(costAxis, Qt::AlignLeft);
  chart_->addAxis(qtyAxis, Qt::AlignRight);
  for (QAbstractSeries* series : {static_cast<QAbstractSeries*>(average_), static_cast<QAbstractSeries*>(moves_)}) {
    series->attachAxis(dates);
    series->attachAxis(costAxis);
  }
  quantity_->attachAxis(dates);
  quantity_->attachAxis(qtyAxis);
}

}  // namespace avgcost
