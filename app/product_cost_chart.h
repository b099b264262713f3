#pragma once
// One product's ledger drawn: the running average after every row and the
// on-hand quantity against the ledger dates, with the rows that move the
// average (purchases, assembly outputs) marked.
#include <QWidget>
#include <vector>

#include "engine/run_observer.h"

class QChart;
class QChartView;
class QLineSeries;
class QScatterSeries;

namespace avgcost {

class ProductCostChart : public QWidget {
  Q_OBJECT

 public:
  explicit ProductCostChart(QWidget* parent = nullptr);

  void SetTrace(const QString& productId, const std::vector<TracePoint>& points);
  void Clear();

  QLineSeries* AverageSeries() const { return average_; }
  QLineSeries* QuantitySeries() const { return quantity_; }
  QScatterSeries* MovesSeries() const { return moves_; }

 private:
  QChart* chart_ = nullptr;
  QChartView* view_ = nullptr;
  QLineSeries* average_ = nullptr;
  QLineSeries* quantity_ = nullptr;
  QScatterSeries* moves_ = nullptr;
};

}  // namespace avgcost
