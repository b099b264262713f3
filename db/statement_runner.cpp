/*
 * Runs one statement at a time and keeps at most one result row for the field readers. Execute and
 * Query both drop the previous result first, so fields must be read before the next statement. The
 * public readers go through the two Field overloads, which check that a result is open.
 */
#include "db/statement_runner.h"

#include "db/db_error.h"
#include "settings/text.h"

namespace avgcost {
namespace {
const Value kNull;
}

void StatementRunner::Clear() {
  columns_.clear();
  row_.clear();
  open_ = false;
}

void StatementRunner::Execute(const Lines& lines, const Params& params) {
  Clear();
  connection_.Execute(JoinLines(lines), params);
}

void StatementRunner::Query(const Lines& lines, const Params& params) {
  Clear();
  connection_.Query(
      JoinLines(lines), params, [&](const std::vector<std::string>& names) { columns_ = names; },
      [&](std::vector<Value>&& row) { row_ = std::move(row); }, 1);
  // Set only after Query returns: if it throws, the fields stay unreadable even when column names
  // had already arrived.
  open_ = true;
}

const Value& StatementRunner::Field(std::string_view name) const {
  if (!open_) throw DbError("No query result holds the field '" + std::string(name) + "'");
  for (std::size_t i = 0; i < columns_.size(); ++i)
    if (EqualsNoCase(columns_[i], name)) return row_.empty() ? kNull : row_[i];
  throw DbError("Field '" + std::string(name) + "' not found");
}

const Value& StatementRunner::Field(int position) const {
  // Positions count from 0 and are checked against the columns, because row_ is empty when the
  // result had no row; a valid position then reads as null.
  if (!open_ || position < 0 || static_cast<std::size_t>(position) >= columns_.size())
    throw DbError("Field index out of range");
  return row_.empty() ? kNull : row_[position];
}

Big5Text StatementRunner::FieldText(std::string_view name) const { return Field(name).AsText(); }
Big5Text StatementRunner::FieldText(int position) const { return Field(position).AsText(); }
double StatementRunner::FieldValue(std::string_view name) const { return Field(name).AsNumber(name); }
bool StatementRunner::FieldIsNull(std::string_view name) const { return Field(name).IsNull(); }
bool StatementRunner::FieldIsNull(int position) const { return Field(position).IsNull(); }

}  // namespace avgcost
