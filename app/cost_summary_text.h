#pragma once
// The one-line summary above the cost change table, in the operator's
// language, its numbers in the table's forms.
#include <QString>

#include "engine/cost_report.h"

namespace avgcost {

QString CostSummaryText(const CostReportSummary& summary, bool preview);

}  // namespace avgcost
