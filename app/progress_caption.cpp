#include "app/progress_caption.h"

#include <QCoreApplication>
#include <QLocale>
#include <cmath>

namespace avgcost {

QString ProgressCaption(const ProgressFigures& f) {
  const QLocale locale;
  const QString done = locale.toString(static_cast<qulonglong>(f.done));
  const QString total = locale.toString(static_cast<qulonglong>(f.total));
  const QString spent = QString::fromStdString(ClockText(f.secondsSpent));
  if (!f.settled)
    return QCoreApplication::translate("avgcost::ProgressCaption", "%1 / %2 products  estimating...  spent %3")
        .arg(done, total, spent);
  return QCoreApplication::translate("avgcost::ProgressCaption", "%1 / %2 products  %3/s  left %4  spent %5")
      .arg(done, total, locale.toString(f.perSecond, 'f', 1), QString::fromStdString(ClockText(f.secondsLeft)), spent);
}

QString ClosingCaption(double lastClosingSeconds) {
  QString finishing = QCoreApplication::translate("avgcost::TFormAvgCostReSet", "finishing...");
  const long seconds = std::lround(lastClosingSeconds);
  if (seconds < 1) return finishing;
  return QCoreApplication::translate("avgcost::ProgressCaption", "%1 about %2")
      .arg(finishing, QString::fromStdString(ClockText(seconds)));
}

QString ProgressEndCaption(std::size_t done, std::size_t total, long seconds) {
  const QLocale locale;
  return QCoreApplication::translate("avgcost::ProgressCaption", "%1 / %2 products  done in %3")
      .arg(locale.toString(static_cast<qulonglong>(done)), locale.toString(static_cast<qulonglong>(total)),
           QString::fromStdString(ClockText(seconds)));
}

}  // namespace avgcost
