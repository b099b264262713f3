#pragma once
// A result loaded whole into memory, walked row by row while other
// statements run on the same connection.
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "db/connection.h"
#include "db/value.h"

namespace avgcost {

class ResultSet {
 public:
  // Closes, runs `textUtf8` through Connection::Query and loads every row;
  // positioned on the first. On failure the set stays closed and the error
  // is raised.
  void Load(Connection& connection, std::string_view textUtf8, const Params& params = {});
  void Close();

  bool IsOpen() const { return open_; }
  std::size_t RowCount() const { return rows_.size(); }
  bool Eof() const { return !open_ || position_ >= rows_.size(); }
  void Next() { ++position_; }
  void First() { position_ = 0; }
  // The current row's number (from 0), and a way back to a row.
  std::size_t Position() const { return position_; }
  void Seek(std::size_t row) { position_ = row; }
  // Merges `rows` (of the same columns, sorted by `less`) into the loaded
  // rows, which `less` must order too; on a tie they come first. Positioned
  // on the first row.
  void MergeRows(std::vector<std::vector<Value>> rows,
                 const std::function<bool(const std::vector<Value>&, const std::vector<Value>&)>& less);
  // The last row, as a walk that went past the end leaves it.
  void Last() { position_ = rows_.empty() ? 0 : rows_.size() - 1; }

  // Column by name, without regard to case; raises an error for a closed
  // set or a name it does not have.
  std::size_t ColumnIndex(std::string_view name) const;
  // Field of the current row; at the end, the last row's.
  const Value& Field(std::size_t column) const;
  const Value& Field(std::string_view name) const { return Field(ColumnIndex(name)); }
  Big5Text Text(std::string_view name) const { return Field(name).AsText(); }
  double Number(std::string_view name) const { return Field(name).AsNumber(name); }
  bool IsNull(std::string_view name) const { return Field(name).IsNull(); }

 private:
  bool open_ = false;
  std::vector<std::string> columns_;
  std::vector<std::vector<Value>> rows_;
  std::size_t position_ = 0;
};

}  // namespace avgcost
