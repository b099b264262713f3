#include "db/named_parameters.h"

#include "settings/text.h"

namespace avgcost {
namespace {

bool IsNameChar(char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_' || c == '$';
}

// Copies a quoted run starting at text[i] (the quote) up to its closing
// quote; a doubled quote is an escaped one. Returns the index after it.
size_t CopyQuoted(std::string_view text, size_t i, std::string& out) {
  char quote = text[i];
  out += text[i++];
  while (i < text.size()) {
    out += text[i];
    if (text[i++] == quote) {
      if (i < text.size() && text[i] == quote) {
        out += text[i++];
        continue;
      }
      break;
    }
  }
  return i;
}

// Where the markers of an EXECUTE BLOCK end: after its parameter list, the
// parenthesis that follows the two words. Its body's ":NAME" are the
// block's own variables, no markers. The whole text for any other statement.
size_t MarkersEnd(std::string_view text) {
  const std::string_view words[] = {"EXECUTE", "BLOCK"};
  size_t i = 0;
  for (std::string_view word : words) {
    i = text.find_first_not_of(kSqlBlanks, i);
    if (i == std::string_view::npos || !EqualsNoCase(text.substr(i, word.size()), word)) return text.size();
    i += word.size();
  }
  i = text.find_first_not_of(kSqlBlanks, i);
  if (i == std::string_view::npos || text[i] != '(') return i == std::string_view::npos ? text.size() : i;
  int depth = 0;
  std::string ignored;
  while (i < text.size()) {
    const char c = text[i];
    if (c == '\'' || c == '"') {
      i = CopyQuoted(text, i, ignored);
      continue;
    }
    ++i;
    if (c == '(') ++depth;
    if (c == ')' && --depth == 0) return i;
  }
  return text.size();
}

}  // namespace

PositionalText ToPositional(std::string_view text) {
  PositionalText result;
  result.text.reserve(text.size());
  const size_t markersEnd = MarkersEnd(text);
  size_t i = 0;
  while (i < text.size()) {
    if (i >= markersEnd) {
      result.text.append(text.substr(i));
      break;
    }
    char c = text[i];
    if (c == '\'' || c == '"') {
      i = CopyQuoted(text, i, result.text);
    } else if (c == '-' && i + 1 < text.size() && text[i + 1] == '-') {
      size_t end = text.find('\n', i);
      if (end == std::string_view::npos) end = text.size();
      result.text.append(text.substr(i, end - i));
      i = end;
    } else if (c == '/' && i + 1 < text.size() && text[i + 1] == '*') {
      size_t end = text.find("*/", i + 2);
      end = end == std::string_view::npos ? text.size() : end + 2;
      result.text.append(text.substr(i, end - i));
      i = end;
    } else if (c == ':' && i + 1 < text.size() && IsNameChar(text[i + 1])) {
      size_t start = ++i;
      while (i < text.size() && IsNameChar(text[i])) ++i;
      result.names.push_back(UpperAscii(text.substr(start, i - start)));
      result.text += '?';
    } else {
      result.text += c;
      ++i;
    }
  }
  return result;
}

}  // namespace avgcost
