#pragma once
// Test-only comparison of database bytes with the bytes a test expects,
// and a readable print of them in failure messages.
#include <ostream>
#include <string_view>

#include "settings/big5.h"

namespace avgcost {

inline bool operator==(const Big5Text& text, std::string_view bytes) { return text.Bytes() == bytes; }

inline std::ostream& operator<<(std::ostream& os, const Big5Text& text) { return os << '"' << FromBig5(text) << '"'; }

}  // namespace avgcost
