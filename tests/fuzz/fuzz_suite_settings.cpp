// libFuzzer target for the suite settings reader (Zintova.dat). Any bytes
// give the four settings or a SettingsError naming the file; nothing else
// may come out of it: no crash, no other exception, no text that is not UTF-8.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "settings/suite_settings.h"

namespace {

void Check(bool ok, const char* what) {
  if (ok) return;
  std::fprintf(stderr, "fuzz_suite_settings: %s\n", what);
  std::abort();
}

bool IsUtf8(std::string_view s) {
  for (std::size_t i = 0; i < s.size();) {
    const auto b = [&](std::size_t k) { return static_cast<unsigned char>(s[k]); };
    const unsigned char b0 = b(i);
    std::size_t n;
    unsigned char lo = 0x80, hi = 0xBF;
    if (b0 < 0x80) {
      ++i;
      continue;
    } else if (b0 >= 0xC2 && b0 <= 0xDF) {
      n = 2;
    } else if (b0 >= 0xE0 && b0 <= 0xEF) {
      n = 3;
      if (b0 == 0xE0) lo = 0xA0;
      if (b0 == 0xED) hi = 0x9F;
    } else if (b0 >= 0xF0 && b0 <= 0xF4) {
      n = 4;
      if (b0 == 0xF0) lo = 0x90;
      if (b0 == 0xF4) hi = 0x8F;
    } else {
      return false;
    }
    if (i + n > s.size() || b(i + 1) < lo || b(i + 1) > hi) return false;
    for (std::size_t k = 2; k < n; ++k)
      if (b(i + k) < 0x80 || b(i + k) > 0xBF) return false;
    i += n;
  }
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  const std::string name = "Zintova.dat";

  avgcost::SuiteSettings first;
  bool readFirst = false;
  std::string errorFirst;
  try {
    avgcost::ReadSuiteSettingsFromBytes(bytes, name, first);
    readFirst = true;
  } catch (const avgcost::SettingsError& e) {
    Check(e.file() == name, "the error does not name the file");
    Check(std::string_view(e.what()).starts_with(name + ": "), "the message does not start with the file");
    errorFirst = e.what();
  }
  // Anything else thrown escapes and libFuzzer reports it as a crash.

  if (readFirst) {
    Check(IsUtf8(first.addProd), "ADD_PROD is not UTF-8");
    Check(IsUtf8(first.repTitle), "REP_TITLE is not UTF-8");
  }

  // The reader keeps no state: the same bytes give the same answer.
  avgcost::SuiteSettings second;
  bool readSecond = false;
  std::string errorSecond;
  try {
    avgcost::ReadSuiteSettingsFromBytes(bytes, name, second);
    readSecond = true;
  } catch (const avgcost::SettingsError& e) {
    errorSecond = e.what();
  }
  Check(readFirst == readSecond && errorFirst == errorSecond, "a second read gave another answer");
  if (readFirst)
    Check(first.costTax == second.costTax && first.priceDot == second.priceDot && first.addProd == second.addProd &&
              first.repTitle == second.repTitle,
          "a second read gave other values");
  return 0;
}
