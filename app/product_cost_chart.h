#pragma once
// One product's ledger drawn: the running average after every row and the
// on-hand quantity against the ledger dates, with the rows that move the
// average (purchases, assembly outputs) marked. In its strip under the
// table it is small; a button opens the same chart in a window of its own
// that the operator can make as large as the screen.
#include <QList>
#include <QPointF>
#include <QPointer>
#include <QWidget>
#include <vector>

#include "engine/run_observer.h"

class QChart;
class QChartView;
class QDateTimeAxis;
class QLineSeries;
class QScatterSeries;
class QToolButton;
class QValueAxis;

namespace avgcost {

// The span a value axis shows for values from `low` to `high`: some room
// on both sides, but never below 0 for values that are all 0 or more.
struct AxisSpan {
  double low = 0, high = 0;
};
AxisSpan ValueAxisSpan(double low, double high);
// The round step (1, 2 or 5 times a power of ten) at or above `raw`.
double RoundTickInterval(double raw);

// The drawn point nearest `at`: of the nearest date, the nearest value
// (a day may hold several rows); -1 for no points.
int NearestPoint(const QList<QPointF>& points, const QPointF& at);
// What the pointer resting on a ledger row shows: date, document,
// movement, quantity and the average after it.
QString TracePointText(const TracePoint& point);

class ProductCostChart : public QWidget {
  Q_OBJECT

 public:
  enum class Size { Strip, Window };
  explicit ProductCostChart(QWidget* parent = nullptr, Size size = Size::Strip);
  ~ProductCostChart() override;

  void SetTrace(const QString& productId, const std::vector<TracePoint>& points);
  void Clear();
  // Opens (or raises) the chart's own window, which follows later traces.
  void ShowLarger();

  QChart* Chart() const { return chart_; }
  QLineSeries* AverageSeries() const { return average_; }
  QLineSeries* QuantitySeries() const { return quantity_; }
  QScatterSeries* MovesSeries() const { return moves_; }
  QDateTimeAxis* DateAxis() const { return dates_; }
  QValueAxis* CostAxis() const { return costAxis_; }
  QValueAxis* QuantityAxis() const { return qtyAxis_; }
  QToolButton* LargerButton() const { return larger_; }
  // The chart in its own window while that is open, else nullptr.
  ProductCostChart* LargerChart() const { return largerChart_; }
  // The text shown for the row under the pointer; empty when none is.
  const QString& HoverText() const { return hoverText_; }
  // The pointer rests on (or leaves) `point` of the average's line or marks.
  void Hovered(const QPointF& point, bool on);

 protected:
  void resizeEvent(QResizeEvent* event) override;

 private:
  void PlaceLargerButton();
  void ClearSeries();

  Size size_;
  QString productId_;
  std::vector<TracePoint> points_;
  QString hoverText_;
  QChart* chart_ = nullptr;
  QChartView* view_ = nullptr;
  QLineSeries* average_ = nullptr;
  QLineSeries* quantity_ = nullptr;
  QScatterSeries* moves_ = nullptr;
  QDateTimeAxis* dates_ = nullptr;
  QValueAxis* costAxis_ = nullptr;
  QValueAxis* qtyAxis_ = nullptr;
  QToolButton* larger_ = nullptr;
  QPointer<ProductCostChart> largerChart_;
};

}  // namespace avgcost
