#include "db/value.h"

#include <cerrno>
#include <cfloat>
#include <charconv>
#include <clocale>
#include <cmath>
#include <cstdlib>

#include "db/db_error.h"
#include "db/number_text.h"

namespace avgcost {

Big5Text Value::AsText() const {
  switch (kind) {
    case Kind::Null:
      return {};
    case Kind::Text:
      return text;
    case Kind::Number:
      return Big5Text(GeneralNumberText(number));
  }
  return {};
}

double Value::AsNumber(std::string_view fieldName) const {
  switch (kind) {
    case Kind::Number:
      return number;
    case Kind::Null:
      throw DbError("Field '" + std::string(fieldName) + "' is null and has no numeric value");
    case Kind::Text:
      if (const auto d = ParseDecimalNumber(text.Bytes())) return *d;
      throw DbError("Field '" + std::string(fieldName) + "' is not a number");
  }
  return 0;
}

std::optional<double> ParseDecimalNumber(std::string_view text) {
  // CHAR columns come padded with blanks.
  while (!text.empty() && text.back() == ' ') text.remove_suffix(1);
  while (!text.empty() && (text.front() == ' ' || (text.front() >= '\t' && text.front() <= '\r')))
    text.remove_prefix(1);
  bool negative = false;
  if (!text.empty() && (text.front() == '+' || text.front() == '-')) {
    negative = text.front() == '-';
    text.remove_prefix(1);
  }

  // Only the decimal form: digits, an optional point, an optional exponent.
  // from_chars alone would also take "inf" and "nan".
  auto isDigit = [](char c) { return c >= '0' && c <= '9'; };
  std::size_t i = 0, digits = 0;
  bool nonZero = false;
  for (; i < text.size() && isDigit(text[i]); ++i, ++digits) nonZero |= text[i] != '0';
  if (i < text.size() && text[i] == '.')
    for (++i; i < text.size() && isDigit(text[i]); ++i, ++digits) nonZero |= text[i] != '0';
  if (digits == 0) return std::nullopt;
  if (i < text.size() && (text[i] == 'e' || text[i] == 'E')) {
    ++i;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) ++i;
    const std::size_t expStart = i;
    while (i < text.size() && isDigit(text[i])) ++i;
    if (i == expStart) return std::nullopt;
  }
  if (i != text.size()) return std::nullopt;

  double value = 0;
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (ec != std::errc() || end != text.data() + text.size()) return std::nullopt;
  // Out of range as for strtod: overflow, and underflow to zero or below the
  // normal range.
  if (std::isinf(value) || (nonZero && std::fabs(value) < DBL_MIN)) return std::nullopt;
  if (std::fabs(value) == DBL_MIN) {
    // Rounded up to the smallest normal double: an underflow only when the
    // written value lies below it. The C locale's strtod decides that case.
    static const locale_t cLocale = newlocale(LC_ALL_MASK, "C", nullptr);
    const std::string copy(text);
    errno = 0;
    strtod_l(copy.c_str(), nullptr, cLocale);
    if (errno == ERANGE) return std::nullopt;
  }
  return negative ? -value : value;
}

std::string JoinLines(const Lines& lines) {
  std::string text;
  for (const auto& line : lines) {
    text += line;
    text += "\r\n";
  }
  return text;
}

}  // namespace avgcost
