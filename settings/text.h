#pragma once
// Small text helpers shared by every layer. Case folding touches ASCII
// letters only: the other bytes may be halves of Big5 characters and must
// stay as they are.
#include <string>
#include <string_view>

namespace avgcost {

// The blanks a trim removes differ by the kind of text, on purpose:
// spaces and tabs, as an edit or a CHAR column pads a value;
inline constexpr std::string_view kBlanks = " \t";
// a line of a file that may end in CR LF;
inline constexpr std::string_view kCrLineBlanks = " \t\r";
// an INI line: every ASCII blank but the line feed that ends it;
inline constexpr std::string_view kIniBlanks = " \t\r\v\f";
// a statement of a script, which spans lines.
inline constexpr std::string_view kSqlBlanks = " \t\r\n";

inline std::string_view TrimmedView(std::string_view s, std::string_view blanks) {
  const auto first = s.find_first_not_of(blanks);
  if (first == std::string_view::npos) return {};
  return s.substr(first, s.find_last_not_of(blanks) - first + 1);
}

// Spaces and tabs removed at both ends.
inline std::string Trim(std::string_view s) { return std::string(TrimmedView(s, kBlanks)); }

inline char AsciiLower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }
inline char AsciiUpper(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }

inline bool EqualsNoCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i)
    if (AsciiLower(a[i]) != AsciiLower(b[i])) return false;
  return true;
}

inline std::string UpperAscii(std::string_view s) {
  std::string out(s);
  for (char& c : out) c = AsciiUpper(c);
  return out;
}

inline std::string LowerAscii(std::string_view s) {
  std::string out(s);
  for (char& c : out) c = AsciiLower(c);
  return out;
}

}  // namespace avgcost
