#pragma once
// The demo's store history, made in memory before anything is written:
// rows ready to insert, as SQL literals in UTF-8 (the connection sends them as Big5).
#include <cstddef>
#include <string>
#include <vector>

#include "demo/demo_options.h"

namespace avgcost::demo {

struct TableRows {
  std::string table;
  std::string columns;            // "A, B, C"
  std::vector<std::string> rows;  // "(a, b, c)"
  bool movement = false;          // one of the thirteen tables a ledger reads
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
