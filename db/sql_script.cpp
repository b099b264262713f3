/*
 * Cuts a script into statements and runs them in order on one connection. A single pass gathers
 * text without its comments and flushes it at each terminator. The whole script is split before
 * the first statement runs.
 */
#include "db/sql_script.h"

#include "db/db_error.h"
#include "settings/text.h"

namespace avgcost {

std::vector<std::string> SplitSqlScript(std::string_view script) {
  std::vector<std::string> statements;
  std::string terminator = ";";
  std::string current;
  size_t i = 0;
  auto flush = [&] {
    std::string s(TrimmedView(current, kSqlBlanks));
    current.clear();
    if (s.empty()) return;
    std::string upper = UpperAscii(s);
    if (upper.rfind("SET TERM", 0) == 0) {
      std::string rest(TrimmedView(std::string_view(s).substr(8), kSqlBlanks));
      // In "SET TERM ^ ;" the old ";" ends the statement, which leaves "^" as the new terminator.
      // The statement itself is not returned.
      terminator = rest.substr(0, rest.find_first_of(" \t\r\n"));
      return;
    }
    statements.push_back(s);
  };
  while (i < script.size()) {
    char c = script[i];
    // Quoted text is copied whole, so a terminator or "--" inside it has no effect. A doubled
    // quote, as in 'it''s', passes as two adjacent literals.
    if (c == '\'' || c == '"') {
      size_t end = script.find(c, i + 1);
      end = end == std::string_view::npos ? script.size() : end + 1;
      current.append(script.substr(i, end - i));
      i = end;
    } else if (script.compare(i, 2, "--") == 0) {
      size_t end = script.find('\n', i);
      // The line break stays in the script, so it still separates the words around the comment.
      i = end == std::string_view::npos ? script.size() : end;
    } else if (script.compare(i, 2, "/*") == 0) {
      size_t end = script.find("*/", i + 2);
      i = end == std::string_view::npos ? script.size() : end + 2;
    } else if (script.compare(i, terminator.size(), terminator) == 0) {
      // "SET TERM ^ ;" ends with the old terminator: flush handles it.
      i += terminator.size();
      flush();
    } else {
      current += c;
      ++i;
    }
  }
  // The last statement may lack a terminator.
  flush();
  return statements;
}

void RunSqlScript(Connection& connection, std::string_view scriptUtf8) {
  for (const auto& statement : SplitSqlScript(scriptUtf8)) {
    if (EqualsNoCase(statement, "COMMIT")) {
      connection.Checkpoint();
      continue;
    }
    try {
      connection.Execute(statement, {});
    } catch (const DbError& e) {
      throw DbError(std::string(e.what()) + "\nin: " + statement.substr(0, 200));
    }
  }
  connection.Checkpoint();
}

}  // namespace avgcost
