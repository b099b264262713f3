/*
 * Carries the stocktake text and its check mark between Bill.ini and RememberedState. Loading
 * passes the raw text through PlaceStocktakeText, which tries it as the mask's exact text and only
 * then trims it and splits it at its slashes; a text it rejects lands in unreadStocktakeText.
 * Saving loads the file again, sets both values and writes it back.
 */
#include "settings/remembered_state.h"

#include <algorithm>
#include <utility>

#include "settings/ini_file.h"
#include "settings/whole_number.h"

namespace avgcost {
namespace {

constexpr const char* kTextKey = "MaskEdit2";
constexpr const char* kCheckKey = "CheckBox3";

constexpr std::size_t kMaskLength = 10;  // "yyyy/mm/dd"

bool IsDigit(char c) { return c >= '0' && c <= '9'; }
bool IsBlank(char c) { return c == ' ' || c == '\t'; }

// The edit's own text: slashes in their two places, a digit or a blank in
// every other.
bool IsMaskText(std::string_view text) {
  if (text.size() != kMaskLength) return false;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const bool slashPlace = i == 4 || i == 7;
    if (slashPlace ? text[i] != '/' : !(IsDigit(text[i]) || text[i] == ' ')) return false;
  }
  return true;
}

// A month or day part of up to two places, placed in its two places.
std::optional<std::string> PlacePart(std::string_view part) {
  if (part.size() > 2) return std::nullopt;
  for (char c : part)
    if (!IsDigit(c) && c != ' ') return std::nullopt;
  if (part.size() == 2) return std::string(part);
  if (part.size() == 1 && IsDigit(part[0])) return "0" + std::string(part);
  // Reached by an empty part or a single blank, so "2024/6/" becomes "2024/06/  ".
  return "  ";
}

}  // namespace

std::optional<std::string> PlaceStocktakeText(std::string_view value) {
  // Tested before trimming, which would turn "2024/06/3 " into "2024/06/03" and the blank mask
  // into an empty text.
  if (IsMaskText(value)) return std::string(value);

  while (!value.empty() && IsBlank(value.front())) value.remove_prefix(1);
  while (!value.empty() && IsBlank(value.back())) value.remove_suffix(1);
  if (value.find_first_not_of(" \t/") == std::string_view::npos) return std::string();

  const auto first = value.find('/');
  // Without a first slash this is npos too, so the next test rejects none or one, and its second
  // half a third.
  const auto second = first == std::string_view::npos ? first : value.find('/', first + 1);
  if (second == std::string_view::npos || value.find('/', second + 1) != std::string_view::npos) return std::nullopt;
  const std::string_view year = value.substr(0, first);
  if (year.size() != 4 || !std::all_of(year.begin(), year.end(), IsDigit)) return std::nullopt;
  const auto month = PlacePart(value.substr(first + 1, second - first - 1));
  const auto day = PlacePart(value.substr(second + 1));
  if (!month || !day) return std::nullopt;
  return std::string(year) + "/" + *month + "/" + *day;
}

RememberedState LoadRememberedState(const std::filesystem::path& billIni) {
  const IniFile ini = IniFile::Load(billIni);
  RememberedState state;
  // Raw: an empty masked edit is all blanks and must come back so.
  const std::string text = ini.GetRaw(kRememberedSection, kTextKey).value_or("");
  if (auto placed = PlaceStocktakeText(text))
    state.stocktakeText = std::move(*placed);
  else
    state.unreadStocktakeText = text;
  // Any whole number but 0 counts as on.
  state.stocktakeOn = WholeNumberOr(ini.Get(kRememberedSection, kCheckKey).value_or(""), 0) != 0;
  return state;
}

void SaveRememberedState(const std::filesystem::path& billIni, const RememberedState& state) {
  // Read afresh, so changes other programs saved since the last load are kept.
  IniFile ini = IniFile::Load(billIni);
  ini.Set(kRememberedSection, kTextKey, state.stocktakeText);
  ini.Set(kRememberedSection, kCheckKey, state.stocktakeOn ? "1" : "0");
  // Set works in memory, so a text it refuses throws before the file is touched.
  ini.Save(billIni);
}

}  // namespace avgcost
