/*
 * Converts the flags in the table of movement kinds to Big5 once, on first use, and finds the kind
 * that owns a write target by scanning that table.
 */
#include "engine/flags.h"

#include <stdexcept>
#include <string>
#include <vector>

namespace avgcost {

std::span<const StoredKind> StoredKinds() {
  static const std::vector<StoredKind> kinds = [] {
    std::vector<StoredKind> out;
    for (const MovementKind& kind : movement_kinds::kAll) out.push_back({kind, ToBig5(kind.flag)});
    return out;
  }();
  // The vector never changes once built, so the span stays valid until the program exits.
  return kinds;
}

const MovementKind& KindWriting(WriteTarget target) {
  for (const MovementKind& kind : movement_kinds::kAll)
    if (kind.target == target) return kind;
  throw std::logic_error("No kind of movement writes the target " + std::to_string(static_cast<int>(target)));
}

}  // namespace avgcost
