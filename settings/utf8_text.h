#pragma once
// UTF-8 checks, and the process's own encoding (the one of its locale, in
// which the C library writes system error texts) turned into UTF-8.
#include <string>
#include <string_view>

namespace avgcost {

// Length of the UTF-8 sequence at s[i], or 0 when it is not a valid one.
std::size_t Utf8SequenceAt(std::string_view s, std::size_t i);
bool IsValidUtf8(std::string_view s);
// `s` with every byte that is not part of a valid sequence made U+FFFD.
std::string ValidUtf8(std::string_view s);

// Text in the encoding of the process's locale (LC_CTYPE), as strerror()
// gives it, as UTF-8. What cannot be converted becomes U+FFFD.
std::string FromLocaleText(std::string_view text);

// The system's text for an errno value, as UTF-8.
std::string SystemErrorText(int code);

}  // namespace avgcost
