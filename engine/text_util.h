#pragma once
#include <string>
#include <string_view>

namespace avgcost {

// Leading and trailing blanks removed (spaces only, as the edits hold them).
inline std::string Trim(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
  return std::string(s);
}

}  // namespace avgcost
