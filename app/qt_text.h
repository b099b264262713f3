#pragma once
// The engine's texts are UTF-8 std::strings; the window's are QStrings.
#include <QString>

#include <string>

namespace avgcost {

inline QString FromUtf8(const std::string& text) {
  return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

}  // namespace avgcost
