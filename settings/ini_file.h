#pragma once
// An INI document that keeps the file's bytes. Bill.ini is shared with the
// suite's other programs, which may keep Big5 text, comments, odd line ends
// or junk in it; changing one value must leave every other byte alone.
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace avgcost {

class IniFile {
 public:
  static IniFile Parse(std::string_view bytes);
  // A missing file gives an empty document; any other read error throws
  // std::runtime_error naming the file.
  static IniFile Load(const std::filesystem::path& path);

  // Names and values are trimmed of every ASCII blank but the line feed
  // (space, tab, CR, VT, FF). Section and key names match without regard
  // to ASCII case. When a name occurs more than once, the
  // first occurrence wins.
  std::optional<std::string> Get(std::string_view section, std::string_view key) const;
  bool HasSection(std::string_view section) const;
  // The trimmed value of every line that sets `key`, in any section or
  // before the first, in the file's order.
  std::vector<std::string> Values(std::string_view key) const;
  // Like Get, but the value is every byte between '=' and the line end, blanks
  // included (a masked edit's empty text is all blanks).
  std::optional<std::string> GetRaw(std::string_view section, std::string_view key) const;

  // Replaces only the bytes of the value (everything after '='). A missing key
  // is added after the last key line of its section, a missing section at the
  // end of the file, using the file's own line end (CR LF for a new file).
  // Throws std::invalid_argument for names or values that could not be read
  // back as written (line breaks, a key with '=' or surrounding blanks...).
  void Set(std::string_view section, std::string_view key, std::string_view value);

  // Parse(x).Serialize() == x for any x.
  std::string Serialize() const;
  // Writes a temporary file beside `path` and renames it over `path`, so a
  // reader sees the old or the new file, never half of one. Keeps the
  // permission bits of the file it replaces; follows a symbolic link. When
  // the folder refuses new files but the file exists, rewrites the file in
  // place instead (not atomic; its owner and mode stay as they are).
  void Save(const std::filesystem::path& path) const;

 private:
  enum class Kind { kOther, kSection, kKey };
  struct Line {
    std::string text;  // without the line end
    std::string eol;   // "\r\n", "\n", or "" on a last line without one
    Kind kind = Kind::kOther;
    std::string name;         // section or key name, trimmed
    std::size_t valueAt = 0;  // for a key: offset just past '='
  };

  static void Classify(Line& line, bool firstLine);
  void SaveInPlace(const std::filesystem::path& target, const std::filesystem::path& path) const;
  std::optional<std::size_t> FindKey(std::string_view section, std::string_view key) const;
  std::string LineEnd() const;
  void TerminateLast();

  std::vector<Line> lines_;
};

}  // namespace avgcost
