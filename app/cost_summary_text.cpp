/*
 * Builds the summary sentence for a finished run or a preview by picking one of two translated
 * patterns and filling both with the same four figures.
 */
#include "app/cost_summary_text.h"

#include <QCoreApplication>
#include <QLocale>

#include "app/table_number.h"

namespace avgcost {

QString CostSummaryText(const CostReportSummary& s, bool preview) {
  const QLocale locale;
  // The cast selects one QLocale::toString overload whatever type std::size_t is on the platform.
  const auto count = [&](std::size_t n) { return locale.toString(static_cast<qulonglong>(n)); };
  // A preview's figures are what a run would do: none of its words says
  // a product was reset.
  const QString text =
      preview ? QCoreApplication::translate("avgcost::CostChangeTab",
                                            "preview, nothing written: would reset %1, failed %2, would change by "
                                            "more than 1 %: %3, stock value change if written: %4")
              : QCoreApplication::translate("avgcost::CostChangeTab",
                                            "reset %1, failed %2, changed by more than 1 %: %3, total stock value "
                                            "change: %4");
  // All four values go in with one call, so a percent sign inside a value cannot be taken for a
  // placeholder. A translation may reorder %1 to %4 but must keep their meaning.
  return text.arg(count(s.reset), count(s.failed), count(s.changedOverOnePercent),
                  TableNumber(s.totalValueChange, NumberKind::Value, locale));
}

}  // namespace avgcost
