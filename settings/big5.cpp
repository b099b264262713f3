#include "settings/big5.h"

#include <iconv.h>

#include <cerrno>
#include <cstdint>
#include <mutex>
#include <stdexcept>

namespace avgcost {
namespace {

// iconv descriptors are not thread-safe; one per direction, guarded.
class Converter {
 public:
  Converter(const char* to, const char* from) : cd_(iconv_open(to, from)) {
    if (reinterpret_cast<std::intptr_t>(cd_) == -1)
      throw std::runtime_error(std::string("iconv cannot convert ") + from + " to " + to);
  }
  ~Converter() { iconv_close(cd_); }

  // Converts `in`; on an invalid or unconvertible sequence calls
  // `bad(out)` and skips one input byte. Returns false if `bad` asked to stop.
  template <typename OnBad>
  std::string Run(std::string_view in, OnBad bad) {
    std::lock_guard lock(mutex_);
    iconv(cd_, nullptr, nullptr, nullptr, nullptr);
    std::string out;
    out.reserve(in.size() * 2 + 4);
    char* src = const_cast<char*>(in.data());
    size_t srcLeft = in.size();
    char buffer[512];
    while (srcLeft > 0) {
      char* dst = buffer;
      size_t dstLeft = sizeof buffer;
      size_t rc = iconv(cd_, &src, &srcLeft, &dst, &dstLeft);
      out.append(buffer, dst - buffer);
      if (rc == static_cast<size_t>(-1)) {
        if (errno == E2BIG) continue;
        bad(out, std::string_view(src, srcLeft));  // EILSEQ or EINVAL
        ++src;
        --srcLeft;
        iconv(cd_, nullptr, nullptr, nullptr, nullptr);
      }
    }
    return out;
  }

 private:
  iconv_t cd_;
  std::mutex mutex_;
};

Converter& Utf8ToBig5() {
  static Converter c("CP950", "UTF-8");
  return c;
}
Converter& Big5ToUtf8() {
  static Converter c("UTF-8", "CP950");
  return c;
}

bool IsAscii(std::string_view s) {
  for (unsigned char ch : s)
    if (ch >= 0x80) return false;
  return true;
}

}  // namespace

Big5Text ToBig5(std::string_view utf8) {
  if (IsAscii(utf8)) return Big5Text(std::string(utf8));
  return Big5Text(Utf8ToBig5().Run(utf8, [&](std::string&, std::string_view) {
    throw std::runtime_error("text has no Big5 form: " + std::string(utf8));
  }));
}

std::string FromBig5(const Big5Text& text) {
  const std::string_view big5 = text.Bytes();
  if (IsAscii(big5)) return std::string(big5);
  return Big5ToUtf8().Run(big5, [](std::string& out, std::string_view rest) {
    // A lead byte followed by a valid trail byte was refused as a pair:
    // one replacement for the pair would hide a byte, so replace byte by byte.
    (void)rest;
    out += "\xEF\xBF\xBD";
  });
}

}  // namespace avgcost
