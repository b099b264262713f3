#include "db/value.h"

#include <cerrno>
#include <cstdlib>

#include "db/db_error.h"
#include "db/number_text.h"

namespace avgcost {

std::string Value::AsText() const {
  switch (kind) {
    case Kind::Null: return {};
    case Kind::Text: return text;
    case Kind::Number: return GeneralNumberText(number);
  }
  return {};
}

double Value::AsNumber(std::string_view fieldName) const {
  switch (kind) {
    case Kind::Number: return number;
    case Kind::Null:
      throw DbError("Field '" + std::string(fieldName) + "' is null and has no numeric value");
    case Kind::Text: {
      std::string trimmed = text;
      while (!trimmed.empty() && trimmed.back() == ' ') trimmed.pop_back();
      char* end = nullptr;
      errno = 0;
      double d = std::strtod(trimmed.c_str(), &end);
      if (!trimmed.empty() && end == trimmed.c_str() + trimmed.size() && errno == 0) return d;
      throw DbError("Field '" + std::string(fieldName) + "' is not a number");
    }
  }
  return 0;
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
