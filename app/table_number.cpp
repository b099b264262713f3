/*
 * Writes a number in the given locale with digit grouping forced on; the kind sets the decimals.
 */
#include "app/table_number.h"

#include <cmath>

namespace avgcost {

QString TableNumber(double value, NumberKind kind, const QLocale& locale) {
  QLocale grouped = locale;
  grouped.setNumberOptions(locale.numberOptions() & ~QLocale::OmitGroupSeparator);
  switch (kind) {
    case NumberKind::Cost:
      return grouped.toString(value, 'f', 3);
    case NumberKind::Value:
      return grouped.toString(value, 'f', 2);
    case NumberKind::Count:
      return grouped.toString(value, 'f', 0);
    case NumberKind::Quantity: {
      // Rounding comes first, so 2.9996 counts as whole and reads 3, while 2.5 goes on as 2.500
      // and loses its zeros below.
      const double rounded = std::round(value * 1000) / 1000;
      if (rounded == std::round(rounded)) return grouped.toString(rounded, 'f', 0);
      // Up to 3 decimals, without trailing zeros.
      QString text = grouped.toString(rounded, 'f', 3);
      const QString point = grouped.decimalPoint();
      while (text.endsWith(u'0')) text.chop(1);
      if (text.endsWith(point)) text.chop(point.size());
      return text;
    }
  }
  return {};
}

}  // namespace avgcost
