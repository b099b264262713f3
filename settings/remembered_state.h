#pragma once
// The stocktake options that the window remembers between starts, kept in
// Bill.ini (section FormAvgCostReSet), a file the suite's other programs
// share: saving touches only our two values.
#include <filesystem>
#include <string>

namespace avgcost {

inline constexpr const char* kRememberedSection = "FormAvgCostReSet";

struct RememberedState {
  std::string stocktakeText;  // MaskEdit2 as the edit shows it, blanks kept: "2024/06/30", "    /  /  "
  bool stocktakeOn = false;   // CheckBox3
};

// A missing file, section or key reads as {"", false}. A file that exists but
// cannot be read throws std::runtime_error naming it.
RememberedState LoadRememberedState(const std::filesystem::path& billIni);

// Writes MaskEdit2, then CheckBox3 ("1" or "0"), creating the file, section
// or keys when missing. Throws std::runtime_error naming the file when it
// cannot be written, std::invalid_argument for a text with a line break.
void SaveRememberedState(const std::filesystem::path& billIni, const RememberedState& state);

}  // namespace avgcost
