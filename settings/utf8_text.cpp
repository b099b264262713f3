/*
 * Checks UTF-8 one sequence at a time and builds the repair of broken text on that check. Locale
 * text takes the cheapest route that fits: pure ASCII is returned as is, UTF-8 is only repaired,
 * and the rest goes through iconv.
 */
#include "settings/utf8_text.h"

#include <iconv.h>
#include <langinfo.h>

#include <cerrno>
#include <cstdint>
#include <cstring>

namespace avgcost {

std::size_t Utf8SequenceAt(std::string_view s, std::size_t i) {
  const auto byte = [&](std::size_t k) { return static_cast<unsigned char>(s[k]); };
  const unsigned char b0 = byte(i);
  if (b0 < 0x80) return 1;
  std::size_t n;
  // The limits hold for the second byte only and are narrowed below: E0 80 would spell a value
  // that fits in two bytes, and F4 90 one past U+10FFFF.
  unsigned char lo = 0x80, hi = 0xBF;
  if (b0 >= 0xC2 && b0 <= 0xDF) {
    n = 2;
  } else if (b0 >= 0xE0 && b0 <= 0xEF) {
    n = 3;
    if (b0 == 0xE0) lo = 0xA0;
    if (b0 == 0xED) hi = 0x9F;  // no surrogates
  } else if (b0 >= 0xF0 && b0 <= 0xF4) {
    n = 4;
    if (b0 == 0xF0) lo = 0x90;
    if (b0 == 0xF4) hi = 0x8F;
  } else {
    return 0;
  }
  // Tested before the later bytes are read, so a sequence cut off by the end gives 0.
  if (i + n > s.size()) return 0;
  if (byte(i + 1) < lo || byte(i + 1) > hi) return 0;
  for (std::size_t k = 2; k < n; ++k)
    if (byte(i + k) < 0x80 || byte(i + k) > 0xBF) return 0;
  return n;
}

bool IsValidUtf8(std::string_view s) {
  for (std::size_t i = 0; i < s.size();) {
    const std::size_t n = Utf8SequenceAt(s, i);
    if (n == 0) return false;
    i += n;
  }
  return true;
}

std::string ValidUtf8(std::string_view s) {
  if (IsValidUtf8(s)) return std::string(s);
  std::string out;
  for (std::size_t i = 0; i < s.size();) {
    const std::size_t n = Utf8SequenceAt(s, i);
    if (n == 0) {
      out += "\xEF\xBF\xBD";
      // Only one byte is skipped, so E4 BD followed by A gives two replacement marks and then A.
      ++i;
    } else {
      out.append(s.substr(i, n));
      i += n;
    }
  }
  return out;
}

std::string FromLocaleText(std::string_view text) {
  // ASCII and UTF-8 need no conversion; text in any other encoding is
  // converted through a descriptor of its own (an error path, not a loop).
  bool ascii = true;
  for (unsigned char c : text) ascii = ascii && c < 0x80;
  if (ascii) return std::string(text);
  const char* codeset = nl_langinfo(CODESET);
  if (std::strcmp(codeset, "UTF-8") == 0) return ValidUtf8(text);
  iconv_t cd = iconv_open("UTF-8", codeset);
  if (reinterpret_cast<std::intptr_t>(cd) == -1) return ValidUtf8(text);
  std::string out;
  char* src = const_cast<char*>(text.data());
  std::size_t srcLeft = text.size();
  char buffer[512];
  while (srcLeft > 0) {
    char* dst = buffer;
    std::size_t dstLeft = sizeof buffer;
    const std::size_t rc = iconv(cd, &src, &srcLeft, &dst, &dstLeft);
    out.append(buffer, static_cast<std::size_t>(dst - buffer));
    // E2BIG only means the buffer is full; src has moved on, and the next round continues from
    // there. Other errors cost one input byte, and the shift state is then reset.
    if (rc == static_cast<std::size_t>(-1) && errno != E2BIG) {
      out += "\xEF\xBF\xBD";
      ++src;
      --srcLeft;
      iconv(cd, nullptr, nullptr, nullptr, nullptr);
    }
  }
  iconv_close(cd);
  return out;
}

std::string SystemErrorText(int code) {
  char buffer[256];
  // The GNU strerror_r returns its own text or fills the buffer.
  return FromLocaleText(strerror_r(code, buffer, sizeof buffer));
}

}  // namespace avgcost
