#pragma once
// The window's words for how far a run is, written on its progress bar.
#include <QString>

#include "engine/run_progress.h"

namespace avgcost {

// "400 / 1,797 products  133.5/s  left 0:10  spent 0:03" ("estimating..."
// until the rate has settled), in the locale's language
// and digit grouping.
QString ProgressCaption(const ProgressFigures& figures);

// "finishing... about 0:05" in the closing steps, the time the last run's
// took; "finishing..." when it is not known.
QString ClosingCaption(double lastClosingSeconds);

// "1,797 / 1,797 products  done in 0:14", once the run has ended.
QString ProgressEndCaption(std::size_t done, std::size_t total, long seconds);

}  // namespace avgcost
