#pragma once
// Puts the demo's rows into the database: one prepared insert per table,
// executed row after row with the row's values as parameters, many rows to
// a transaction.
#include <cstddef>

#include "db/connection.h"
#include "demo/store_history.h"

namespace avgcost::demo {

class TableLoader {
 public:
  explicit TableLoader(ConnectionSettings settings);
  ~TableLoader();  // undoes what was not finished
  TableLoader(const TableLoader&) = delete;
  TableLoader& operator=(const TableLoader&) = delete;

  // Inserts the rows in their order.
  void Load(const TableRows& rows);
  // Commits what was inserted.
  void Finish();

 private:
  void RowDone();

  Connection connection_;
  std::size_t rowsInWork_ = 0;
};

}  // namespace avgcost::demo
