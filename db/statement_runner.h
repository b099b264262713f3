#pragma once
// The one statement object through which every single statement passes:
// existence checks, definitions, trigger switches, one-row lookups and the
// per-row writes of a run.
#include <string>
#include <string_view>
#include <vector>

#include "db/connection.h"
#include "db/value.h"

namespace avgcost {

class StatementRunner {
 public:
  explicit StatementRunner(Connection& connection) : connection_(connection) {}

  // Runs the statement through Connection::Execute and Connection::Query:
  // `lines` are UTF-8 source text, parameter texts database bytes.
  void Execute(const Lines& lines, const Params& params = {});
  // Keeps the first row of the result only.
  void Query(const Lines& lines, const Params& params = {});

  // Fields of the first row. A result without a row reads as null and empty
  // text for every field; a name the result does not have raises an error.
  Big5Text FieldText(std::string_view name) const;
  Big5Text FieldText(int position) const;
  double FieldValue(std::string_view name) const;
  bool FieldIsNull(std::string_view name) const;
  bool FieldIsNull(int position) const;

  Connection& GetConnection() { return connection_; }

 private:
  const Value& Field(std::string_view name) const;
  const Value& Field(int position) const;
  void Clear();

  Connection& connection_;
  std::vector<std::string> columns_;
  std::vector<Value> row_;  // empty when the result had no row
  bool open_ = false;
};

}  // namespace avgcost
