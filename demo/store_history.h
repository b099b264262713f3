#pragma once
// The demo's store history, made in memory before anything is written:
// each table's rows as the values the database is to hold (texts as their
// Big5 bytes, numbers, nulls), in the order to insert them.
#include <cstddef>
#include <string>
#include <vector>

#include "db/value.h"
#include "demo/demo_options.h"

namespace avgcost::demo {

struct TableRows {
  std::string table;
  std::vector<std::string> columns;
  std::vector<Value> cells;  // row after row, one value per column
  bool movement = false;     // one of the thirteen tables a ledger reads

  std::size_t RowCount() const { return columns.empty() ? 0 : cells.size() / columns.size(); }
};

struct StoreHistory {
  std::vector<TableRows> tables;  // in the order to load them
  std::size_t products = 0;
  std::size_t stockedProducts = 0;
  std::size_t documents = 0;
  std::size_t movementLines = 0;
};

StoreHistory GenerateStoreHistory(const DemoOptions& options);

}  // namespace avgcost::demo
