/*
 * Holds a query result in memory and reads it through a cursor. Load replaces the contents,
 * MergeRows adds rows to them, and a lookup by name goes through ColumnIndex to the position that
 * Field reads in the current row.
 */
#include "db/result_set.h"

#include <algorithm>
#include <iterator>

#include "db/db_error.h"
#include "settings/text.h"

namespace avgcost {
namespace {
const Value kNull;
}

void ResultSet::Close() {
  open_ = false;
  columns_.clear();
  rows_.clear();
  position_ = 0;
}

void ResultSet::MergeRows(std::vector<std::vector<Value>> rows,
                          const std::function<bool(const std::vector<Value>&, const std::vector<Value>&)>& less) {
  const auto merged = static_cast<std::ptrdiff_t>(rows.size());
  rows_.insert(rows_.begin(), std::make_move_iterator(rows.begin()), std::make_move_iterator(rows.end()));
  // On equal rows inplace_merge takes those of the first range, which is why the new rows were
  // inserted at the front. Both ranges must already be ordered by `less`.
  std::inplace_merge(rows_.begin(), rows_.begin() + merged, rows_.end(), less);
  position_ = 0;
}

void ResultSet::Load(Connection& connection, std::string_view textUtf8, const Params& params) {
  Close();
  if (textUtf8.empty()) throw DbError("The dataset has no statement to open");
  // Query fills locals, so an error halfway through leaves the set closed and empty, as Close left
  // it.
  std::vector<std::string> columns;
  std::vector<std::vector<Value>> rows;
  connection.Query(
      textUtf8, params, [&](const std::vector<std::string>& names) { columns = names; },
      [&](std::vector<Value>&& row) { rows.push_back(std::move(row)); });
  columns_ = std::move(columns);
  rows_ = std::move(rows);
  open_ = true;
}

std::size_t ResultSet::ColumnIndex(std::string_view name) const {
  if (open_)
    for (std::size_t i = 0; i < columns_.size(); ++i)
      if (EqualsNoCase(columns_[i], name)) return i;
  throw DbError("Field '" + std::string(name) + "' not found");
}

const Value& ResultSet::Field(std::size_t column) const {
  if (!open_ || column >= columns_.size()) throw DbError("Field index out of range");
  if (rows_.empty()) return kNull;
  // With 3 rows and position 3, row 2 is read.
  std::size_t row = position_ < rows_.size() ? position_ : rows_.size() - 1;
  return rows_[row][column];
}

}  // namespace avgcost
