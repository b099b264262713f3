#pragma once
// Named places where a test may have the program killed, to see that what
// a kill leaves behind is mended by the next run. AVGCOST_KILL_AT names the
// place; unset (always, outside such a test) nothing happens.
#include <string_view>

namespace avgcost {

// Ends the process with SIGKILL when AVGCOST_KILL_AT equals `place`.
void FaultPoint(std::string_view place);

}  // namespace avgcost
