#pragma once
// A run asked for one product that selected none ends as complete, as the
// run defines it; this line says plainly that nothing was reset.
#include <string>

#include "engine/reset_options.h"
#include "engine/run_observer.h"
#include "settings/text.h"

namespace avgcost {

// Empty unless the run completed with an empty list for a product id.
inline std::string NoProductMatchedLine(const ResetOptions& options, const RunSummary& summary) {
  const std::string id(Trim(options.productId));
  if (id.empty() || summary.end != RunEnd::Complete || summary.products != 0) return {};
  return "no product matched the product id \"" + id +
         "\" (no stocked product of that id in this selection): " + "nothing was reset";
}

}  // namespace avgcost
