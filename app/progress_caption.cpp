#include "app/progress_caption.h"

#include <QCoreApplication>
#include <QLocale>

namespace avgcost {

QString ProgressCaption(const ProgressFigures& f) {
  const QLocale locale;
  return QCoreApplication::translate("avgcost::ProgressCaption", "%1 / %2 products  %3/s  left %4")
      .arg(locale.toString(static_cast<qulonglong>(f.done)), locale.toString(static_cast<qulonglong>(f.total)),
           locale.toString(f.perSecond, 'f', 1), QString::fromStdString(ClockText(f.secondsLeft)));
}

}  // namespace avgcost
