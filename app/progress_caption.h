#pragma once
// The window's words for how far a run is, written on its progress bar:
// the phase it is in, its count, rate, time left and time spent.
#include <QString>

#include "engine/run_progress.h"

namespace avgcost {

// By phase, in the locale's language and digit grouping:
// "preparing: standard cost pre-pass 0:12  spent 0:15",
// "400 / 1,797 products  133.5/s  left 0:10  spent 0:03" ("estimating..."
// until the rate has settled),
// "10,457 / 14,384 products  writing 3,200 to the database 0:12  left 5:39  spent 9:29",
// "finishing... 0:03  left about 0:02  spent 2:10";
// after a stop, what the stop waits for and how long it takes.
QString ProgressCaption(const ProgressFigures& figures);

// "1,797 / 1,797 products  done in 0:14", once the run has ended.
QString ProgressEndCaption(std::size_t done, std::size_t total, long seconds);

// The words of a preparation step ("standard cost pre-pass").
QString PreparationStepText(PreparationStep step);

}  // namespace avgcost
