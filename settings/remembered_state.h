#pragma once
// The stocktake options that the window remembers between starts, kept in
// Bill.ini (section FormAvgCostReSet), a file the suite's other programs
// share: saving touches only our two values.
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace avgcost {

inline constexpr const char* kRememberedSection = "FormAvgCostReSet";

struct RememberedState {
  std::string stocktakeText;  // MaskEdit2 as the edit shows it, blanks kept: "2024/06/30", "    /  /  "
  bool stocktakeOn = false;   // CheckBox3
  // A MaskEdit2 value that is no date the edit can hold ("2024-06-30",
  // "30/6/2024"): stocktakeText is then empty rather than a reshaped text,
  // and the window says so in its information log.
  std::string unreadStocktakeText = {};
};

// A missing file, section or key reads as {"", false}. A file that exists but
// cannot be read throws std::runtime_error naming it.
RememberedState LoadRememberedState(const std::filesystem::path& billIni);

// Places a MaskEdit2 value in the edit's places "yyyy/mm/dd", or nothing
// when it is no date the edit can hold:
// - the edit's own text, ten places with blanks where nothing was entered,
//   comes back exactly ("    /  /  ", "2024/  /  ", "2024/ 6/30");
// - otherwise blanks around the value are dropped, as INI readers do;
//   nothing left but blanks and slashes is the empty edit;
// - a four-digit year, a month and a day of up to two digits each keep
//   their digits in order, a single digit getting a leading zero: "2024/6/3"
//   is placed as "2024/06/03", the form the stocktake documents carry;
// - anything else gives std::nullopt.
std::optional<std::string> PlaceStocktakeText(std::string_view value);

// Writes MaskEdit2, then CheckBox3 ("1" or "0"), creating the file, section
// or keys when missing. Throws std::runtime_error naming the file when it
// cannot be written, std::invalid_argument for a text with a line break.
void SaveRememberedState(const std::filesystem::path& billIni, const RememberedState& state);

}  // namespace avgcost
