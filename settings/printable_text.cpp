/*
 * Escapes text in one left-to-right pass over its bytes. ASCII bytes are judged by their own
 * value, while a byte from 0x80 up is first measured by Utf8SequenceAt, so a whole character is
 * handled at once.
 */
#include "settings/printable_text.h"

#include "settings/utf8_text.h"

namespace avgcost {
namespace {

constexpr char kHex[] = "0123456789ABCDEF";

void AppendHex(std::string& out, const char* lead, unsigned byte) {
  out.append(lead).append(1, kHex[byte >> 4]).append(1, kHex[byte & 0xF]);
}

}  // namespace

std::string PrintableText(std::string_view text, std::string_view lineBreak) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size();) {
    const auto byte = static_cast<unsigned char>(text[i]);
    if (byte >= 0x80) {
      const std::size_t n = Utf8SequenceAt(text, i);
      if (n == 0) {
        AppendHex(out, "\\x", byte);
        // One byte only, so a valid character right after a stray byte is still found.
        ++i;
      } else if (byte == 0xC2 && static_cast<unsigned char>(text[i + 1]) <= 0x9F) {  // U+0080..U+009F
        AppendHex(out, "\\u00", static_cast<unsigned char>(text[i + 1]));
        i += n;
      } else {
        out.append(text.substr(i, n));
        i += n;
      }
      continue;
    }
    if (byte == '\n')
      out += lineBreak;
    else if (byte == '\r')
      out += "\\r";
    else if ((byte < 0x20 && byte != '\t') || byte == 0x7F)
      AppendHex(out, "\\x", byte);
    else
      out += static_cast<char>(byte);
    ++i;
  }
  return out;
}

}  // namespace avgcost
