#pragma once
// A field of a result row, and a parameter value of a statement.
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "settings/big5.h"

namespace avgcost {

// One field as it came from the database. Texts keep their bytes (Big5);
// every numeric type arrives as a double.
struct Value {
  enum class Kind { Null, Text, Number };
  Kind kind = Kind::Null;
  Big5Text text;      // Kind::Text: the stored bytes
  double number = 0;  // Kind::Number

  static Value Null() { return {}; }
  static Value FromText(Big5Text s) { return {Kind::Text, std::move(s), 0}; }
  static Value FromNumber(double d) { return {Kind::Number, {}, d}; }

  bool IsNull() const { return kind == Kind::Null; }
  // The field as text: empty for null, numbers in their general form.
  Big5Text AsText() const;
  // The field as a number. Throws for null or text that is not a decimal
  // number (see ParseDecimalNumber).
  double AsNumber(std::string_view fieldName) const;
};

// A number written in decimal, in any locale: optional leading white space
// and trailing blanks, an optional sign, digits with an optional "." and an
// optional exponent. "nan", "inf", hexadecimal text and magnitudes a double
// cannot hold (too large, or too small to keep full precision) are not
// numbers.
std::optional<double> ParseDecimalNumber(std::string_view text);

// A statement parameter: identifiers, keys and dates as text (database
// bytes, passed unchanged), costs as doubles.
using ParamValue = std::variant<Big5Text, double>;

struct Param {
  std::string name;
  ParamValue value;
};
using Params = std::vector<Param>;

// A statement's text as a list of lines.
using Lines = std::vector<std::string>;

// The lines in order, each followed by CR LF.
std::string JoinLines(const Lines& lines);

}  // namespace avgcost
