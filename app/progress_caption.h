#pragma once
// The window's words for how far a run is, written on its progress bar.
#include <QString>

#include "engine/run_progress.h"

namespace avgcost {

// "400 / 1,797 products  133.5/s  left 0:10", in the locale's language
// and digit grouping.
QString ProgressCaption(const ProgressFigures& figures);

}  // namespace avgcost
