#pragma once
// Numbers in the cost change table as a spreadsheet shows them: thousands
// grouped in the locale's way, a fixed number of decimals per kind.
#include <QLocale>
#include <QString>

namespace avgcost {

enum class NumberKind {
  Cost,      // 3 decimals, as the run rounds costs
  Quantity,  // whole where whole, otherwise up to 3 decimals
  Value,     // 2 decimals
  Count,     // whole
};

QString TableNumber(double value, NumberKind kind, const QLocale& locale = QLocale());

}  // namespace avgcost
