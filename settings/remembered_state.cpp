#include "settings/remembered_state.h"

#include "settings/ini_file.h"
#include "settings/whole_number.h"

namespace avgcost {
namespace {

constexpr const char* kTextKey = "MaskEdit2";
constexpr const char* kCheckKey = "CheckBox3";

}  // namespace

RememberedState LoadRememberedState(const std::filesystem::path& billIni) {
  const IniFile ini = IniFile::Load(billIni);
  RememberedState state;
  // Untrimmed: an empty masked edit is all blanks and must come back so.
  state.stocktakeText = ini.GetRaw(kRememberedSection, kTextKey).value_or("");
  state.stocktakeOn = WholeNumberOr(ini.Get(kRememberedSection, kCheckKey).value_or(""), 0) != 0;
  return state;
}

void SaveRememberedState(const std::filesystem::path& billIni, const RememberedState& state) {
  IniFile ini = IniFile::Load(billIni);
  ini.Set(kRememberedSection, kTextKey, state.stocktakeText);
  ini.Set(kRememberedSection, kCheckKey, state.stocktakeOn ? "1" : "0");
  ini.Save(billIni);
}

}  // namespace avgcost
