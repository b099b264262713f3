// libFuzzer target for Bill.ini, the file the window shares with the suite's
// other programs. Whatever those programs left in it (Big5, comments, junk,
// odd line ends), reading and writing it back must give the same bytes, and
// saving our two values must leave every other line as it was.
#include <stdlib.h>
#include <unistd.h>

#include <array>
#include <bitset>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

#include "settings/ini_file.h"
#include "settings/remembered_state.h"

namespace {

namespace fs = std::filesystem;

constexpr std::string_view kSection = "FormAvgCostReSet";
constexpr std::string_view kTextKey = "MaskEdit2";
constexpr std::string_view kCheckKey = "CheckBox3";
constexpr std::string_view kBlanks = " \t\r\v\f";
constexpr std::string_view kUtf8Bom = "\xEF\xBB\xBF";

void Check(bool ok, const char* what) {
  if (ok) return;
  std::fprintf(stderr, "fuzz_bill_ini: %s\n", what);
  std::abort();
}

std::string_view Trim(std::string_view s) {
  const auto first = s.find_first_not_of(kBlanks);
  if (first == std::string_view::npos) return {};
  return s.substr(first, s.find_last_not_of(kBlanks) - first + 1);
}

bool SameName(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    const auto lower = [](char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; };
    if (lower(a[i]) != lower(b[i])) return false;
  }
  return true;
}

// Lines with their line ends, split at '\n' only: exactly the file's bytes.
std::vector<std::string_view> Lines(std::string_view text) {
  std::vector<std::string_view> lines;
  while (!text.empty()) {
    const auto nl = text.find('\n');
    const std::size_t len = nl == std::string_view::npos ? text.size() : nl + 1;
    lines.push_back(text.substr(0, len));
    text.remove_prefix(len);
  }
  return lines;
}

bool Terminated(std::string_view line) { return line.ends_with('\n'); }
std::string_view EndOf(std::string_view line) {
  if (line.ends_with("\r\n")) return "\r\n";
  return Terminated(line) ? "\n" : "";
}

// What may follow an unterminated last line once something is added after it:
// nothing, or a line end that reads back as one (a lone trailing '\r' plus
// "\r\n" would leave a stray '\r' in the text).
bool SameOrTerminated(std::string_view oldLine, std::string_view newLine) {
  if (newLine == oldLine) return true;
  if (!newLine.starts_with(oldLine)) return false;
  const std::string_view added = newLine.substr(oldLine.size());
  return added == "\n" || (added == "\r\n" && !oldLine.ends_with('\r'));
}

struct Expected {
  std::string text;   // MaskEdit2
  std::string check;  // CheckBox3
  std::optional<std::string> textBefore, checkBefore;
  bool sectionBefore = false;
};

// One step of turning the old file into the new one.
enum Op : unsigned {
  kReplaceText = 1,
  kReplaceCheck = 2,
  kInsertText = 4,
  kInsertCheck = 8,
  kInsertSection = 16,
};

// An old key line whose value was replaced: the bytes up to '=' stay, the
// value is the new one, the line end stays (or is added on the last line).
bool Replaced(std::string_view oldLine, std::string_view newLine, bool firstLine, bool lastLine,
              std::string_view key, const std::optional<std::string>& before, std::string_view value) {
  if (!before) return false;
  const auto eq = oldLine.find('=');
  if (eq == std::string_view::npos) return false;
  std::string_view name = oldLine.substr(0, eq);
  if (firstLine && name.starts_with(kUtf8Bom)) name.remove_prefix(kUtf8Bom.size());
  if (!SameName(Trim(name), key)) return false;
  if (newLine.substr(0, eq + 1) != oldLine.substr(0, eq + 1)) return false;

  std::string_view oldValue = oldLine.substr(eq + 1);
  oldValue.remove_suffix(EndOf(oldLine).size());
  while (oldValue.ends_with('\r')) oldValue.remove_suffix(1);
  if (oldValue != *before) return false;

  std::string_view rest = newLine.substr(eq + 1);
  if (!rest.starts_with(value)) return false;
  rest.remove_prefix(value.size());
  if (Terminated(oldLine)) return rest == EndOf(oldLine);
  return lastLine && (rest.empty() || rest == "\n" || rest == "\r\n");
}

bool Inserted(std::string_view newLine, std::string_view wanted) {
  std::string_view body = newLine.substr(0, newLine.size() - EndOf(newLine).size());
  return body == wanted;
}

// Every line of `before` must be in `after`, in order and unchanged, except
// the two values: replaced in place when present, added when missing (with
// the section header when that is missing too). A small alignment over the
// lines, with one bit per change that may happen at most once.
void CheckOnlyOurValuesChanged(std::string_view before, std::string_view after, const Expected& e) {
  const auto oldLines = Lines(before);
  const auto newLines = Lines(after);

  unsigned required = 0;
  required |= e.textBefore ? kReplaceText : kInsertText;
  required |= e.checkBefore ? kReplaceCheck : kInsertCheck;
  if (!e.sectionBefore) required |= kInsertSection;
  const int inserted = !e.textBefore + !e.checkBefore + !e.sectionBefore;
  Check(newLines.size() == oldLines.size() + static_cast<std::size_t>(inserted), "unexpected number of lines");

  const std::string textLine = std::string(kTextKey) + "=" + e.text;
  const std::string checkLine = std::string(kCheckKey) + "=" + e.check;
  const std::string sectionLine = "[" + std::string(kSection) + "]";

  // reach[i][d] holds the sets of changes used to match the first i old lines
  // with the first i + d new lines.
  using Masks = std::bitset<32>;
  std::vector<std::array<Masks, 4>> reach(oldLines.size() + 1);
  reach[0][0].set(0);
  for (std::size_t i = 0; i <= oldLines.size(); ++i) {
    for (int d = 0; d <= inserted; ++d) {
      for (unsigned mask = 0; mask < 32; ++mask) {
        if (!reach[i][d].test(mask)) continue;
        const std::size_t j = i + static_cast<std::size_t>(d);
        if (j < newLines.size()) {
          const std::string_view n = newLines[j];
          const auto insert = [&](unsigned op, std::string_view wanted) {
            if ((required & op) && !(mask & op) && d < inserted && Inserted(n, wanted)) reach[i][d + 1].set(mask | op);
          };
          insert(kInsertText, textLine);
          insert(kInsertCheck, checkLine);
          insert(kInsertSection, sectionLine);
        }
        if (i < oldLines.size() && j < newLines.size()) {
          const std::string_view o = oldLines[i];
          const std::string_view n = newLines[j];
          const bool first = i == 0;
          const bool last = i + 1 == oldLines.size();
          if (o == n || (last && !Terminated(o) && SameOrTerminated(o, n))) reach[i + 1][d].set(mask);
          if (!(mask & kReplaceText) && Replaced(o, n, first, last, kTextKey, e.textBefore, e.text))
            reach[i + 1][d].set(mask | kReplaceText);
          if (!(mask & kReplaceCheck) && Replaced(o, n, first, last, kCheckKey, e.checkBefore, e.check))
            reach[i + 1][d].set(mask | kReplaceCheck);
        }
      }
    }
  }
  Check(reach[oldLines.size()][inserted].test(required), "a line other than our two values changed");
}

// A folder of our own for the file round trip: in $TMPDIR when set (the
// fuzz script points it at a folder it removes afterwards, since libFuzzer
// may end the process without running atexit handlers), else on tmpfs when
// there is one, as saving syncs to disk, which a real disk would make slow.
const fs::path& WorkFolder() {
  static const fs::path folder = [] {
    std::error_code ec;
    fs::path base = fs::temp_directory_path(ec);
    const char* tmpdir = std::getenv("TMPDIR");
    if ((!tmpdir || !*tmpdir) && fs::is_directory("/dev/shm", ec) && ::access("/dev/shm", W_OK) == 0)
      base = "/dev/shm";
    std::string pattern = (base / "avgcost-fuzz-XXXXXX").string();
    if (!::mkdtemp(pattern.data())) {
      std::perror("fuzz_bill_ini: mkdtemp");
      std::abort();
    }
    std::atexit([] {
      std::error_code ignored;
      fs::remove_all(WorkFolder(), ignored);
    });
    return fs::path(pattern);
  }();
  return folder;
}

void WriteFile(const fs::path& path, std::string_view bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  Check(static_cast<bool>(out), "cannot write the work file");
}

std::string ReadFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// The edit text to save. The last input byte picks it, so the fuzzer steers
// it as well as the file; one choice takes it from the file's first line.
std::string PickText(std::string_view bytes) {
  static const char* const kTexts[] = {
      "2024/06/30", "    /  /  ", "", " 2024/02/30 ", "\xA4\xA4\xA4\xE5", "a=b;[c]", "\t",
  };
  constexpr unsigned kCount = sizeof kTexts / sizeof kTexts[0];
  const unsigned pick = bytes.empty() ? 0 : static_cast<unsigned char>(bytes.back()) >> 1;
  if (pick % (kCount + 1) < kCount) return kTexts[pick % (kCount + 1)];
  std::string text(bytes.substr(0, std::min<std::size_t>(bytes.find_first_of("\r\n"), 40)));
  return text;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);

  // Reading and writing back changes nothing.
  avgcost::IniFile ini = avgcost::IniFile::Parse(bytes);
  Check(ini.Serialize() == bytes, "Parse then Serialize changed the bytes");

  // Our two values, set as the window saves them.
  Expected e;
  e.text = PickText(bytes);
  const bool on = !bytes.empty() && (static_cast<unsigned char>(bytes.back()) & 1);
  e.check = on ? "1" : "0";
  e.textBefore = ini.GetRaw(kSection, kTextKey);
  e.checkBefore = ini.GetRaw(kSection, kCheckKey);
  e.sectionBefore = ini.HasSection(kSection);
  ini.Set(kSection, kTextKey, e.text);
  ini.Set(kSection, kCheckKey, e.check);
  const std::string after = ini.Serialize();

  Check(ini.GetRaw(kSection, kTextKey) == e.text, "MaskEdit2 does not read back");
  Check(ini.GetRaw(kSection, kCheckKey) == e.check, "CheckBox3 does not read back");
  const avgcost::IniFile reread = avgcost::IniFile::Parse(after);
  Check(reread.Serialize() == after, "the written file does not round trip");
  Check(reread.GetRaw(kSection, kTextKey) == e.text, "MaskEdit2 does not read back from the written file");
  Check(reread.GetRaw(kSection, kCheckKey) == e.check, "CheckBox3 does not read back from the written file");
  // A file without a final line end stays without one.
  if (!bytes.empty()) Check(bytes.ends_with('\n') == after.ends_with('\n'), "the final line end changed");
  CheckOnlyOurValuesChanged(bytes, after, e);

  // The same through the file: save, then load what was saved.
  const fs::path file = WorkFolder() / "Bill.ini";
  WriteFile(file, bytes);
  const avgcost::RememberedState state{e.text, on};
  avgcost::SaveRememberedState(file, state);
  Check(ReadFile(file) == after, "the saved file differs from the document");
  const avgcost::RememberedState loaded = avgcost::LoadRememberedState(file);
  // The edit's own texts come back as saved; others are placed in the
  // edit's places or set aside, and a placed text places as itself.
  const std::optional<std::string> placed = avgcost::PlaceStocktakeText(state.stocktakeText);
  Check(loaded.stocktakeText == placed.value_or(""), "the edit text does not load back placed");
  Check(loaded.unreadStocktakeText == (placed ? "" : state.stocktakeText), "a text set aside is not reported");
  Check(loaded.stocktakeText.empty() || (loaded.stocktakeText.size() == 10 && loaded.stocktakeText[4] == '/' &&
                                         loaded.stocktakeText[7] == '/'),
        "a placed text is not in the edit's places");
  Check(avgcost::PlaceStocktakeText(loaded.stocktakeText) == loaded.stocktakeText, "a placed text moves again");
  Check(loaded.stocktakeOn == state.stocktakeOn, "the check box does not load back");
  return 0;
}
