// libFuzzer target for the two readers of the suite's files: the INI document
// (round trip and a targeted change must keep every other line) and the data
// packet reader (any bytes give settings or a SettingsError, nothing else).
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "settings/ini_file.h"
#include "settings/suite_settings.h"

namespace {

void Check(bool ok) {
  if (!ok) std::abort();
}

// Lines without their line ends; a change may give the last line one.
std::vector<std::string_view> Lines(std::string_view text) {
  std::vector<std::string_view> lines;
  while (!text.empty()) {
    const auto nl = text.find('\n');
    std::string_view line = text.substr(0, nl);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    lines.push_back(line);
    if (nl == std::string_view::npos) break;
    text.remove_prefix(nl + 1);
  }
  return lines;
}

void FuzzIni(std::string_view bytes) {
  avgcost::IniFile ini = avgcost::IniFile::Parse(bytes);
  Check(ini.Serialize() == bytes);

  // The first input byte picks one of a few names, so that existing keys are
  // hit as well as missing ones.
  static const char* const kSections[] = {"FormAvgCostReSet", "A", "a", "\xB3]\xA9w"};
  static const char* const kKeys[] = {"MaskEdit2", "CheckBox3", "k", "K"};
  const unsigned pick = bytes.empty() ? 0 : static_cast<unsigned char>(bytes[0]);
  const char* section = kSections[pick % 4];
  const char* key = kKeys[(pick / 4) % 4];
  const std::string value = "    /  /  ";

  const std::optional<std::string> before = ini.GetRaw(section, key);
  ini.Set(section, key, value);
  const std::string after = ini.Serialize();
  Check(ini.GetRaw(section, key) == value);
  Check(avgcost::IniFile::Parse(after).GetRaw(section, key) == value);
  Check(avgcost::IniFile::Parse(after).Serialize() == after);

  // A replaced value changes one line; an added key inserts one line; an
  // added section appends two. Every other line is kept, in order.
  const auto oldLines = Lines(bytes);
  const auto newLines = Lines(after);
  if (before) {
    Check(newLines.size() == oldLines.size());
    std::size_t differing = 0;
    for (std::size_t k = 0; k < oldLines.size(); ++k) differing += oldLines[k] != newLines[k];
    Check(differing <= 1);
    return;
  }
  Check(newLines.size() == oldLines.size() + 1 || newLines.size() == oldLines.size() + 2);
  const std::size_t added = newLines.size() - oldLines.size();
  std::size_t first = 0;
  while (first < oldLines.size() && oldLines[first] == newLines[first]) ++first;
  if (added == 2) Check(first == oldLines.size());
  for (std::size_t k = first; k < oldLines.size(); ++k) Check(oldLines[k] == newLines[k + added]);
}

void FuzzSuiteSettings(std::string_view bytes) {
  avgcost::SuiteSettings settings;
  try {
    avgcost::ReadSuiteSettingsFromBytes(bytes, "fuzz", settings);
  } catch (const avgcost::SettingsError&) {
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  FuzzIni(bytes);
  FuzzSuiteSettings(bytes);
  return 0;
}
