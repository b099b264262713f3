#include "cli/held_back_lines.h"

#include <cstdlib>

#include "cli/exit_status.h"

namespace avgcost {

HeldBackLines::HeldBackLines(bool hold, std::FILE* err) : err_(err) {
  // Without the memory stream the lines are written as they come: better
  // a line too many than an error lost.
  if (hold) held_ = open_memstream(&text_, &size_);
}

HeldBackLines::~HeldBackLines() {
  if (held_) std::fclose(held_);
  std::free(text_);
}

void HeldBackLines::Release(int status) {
  if (!held_) return;
  std::fclose(held_);
  held_ = nullptr;
  if ((status != kExitOk || look_) && size_ > 0) {
    std::fwrite(text_, 1, size_, err_);
    std::fflush(err_);
  }
}

}  // namespace avgcost
