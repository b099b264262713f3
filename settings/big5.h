#pragma once
// Conversion between the suite's Big5 (code page 950) bytes and UTF-8.
// The database and the suite's files hold Big5; the program's sources,
// logs and window speak UTF-8.
#include <string>
#include <string_view>

namespace avgcost {

// UTF-8 to Big5. Throws std::runtime_error when a character has no Big5 form.
std::string ToBig5(std::string_view utf8);

// Big5 to UTF-8, for showing to a person. Bytes that are not valid Big5
// become U+FFFD; nothing is dropped and nothing throws.
std::string FromBig5(std::string_view big5);

}  // namespace avgcost
