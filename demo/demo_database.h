#pragma once
// A demo database: the suite's schema filled with a made-up but realistic
// store history, the same for the same options on every machine.
#include <cstddef>
#include <stdexcept>
#include <string>

#include "demo/demo_options.h"

namespace avgcost::demo {

struct DemoSummary {
  std::size_t products = 0;
  std::size_t stockedProducts = 0;  // STOCK_QTY 'Y': what a full reset walks
  std::size_t documents = 0;
  std::size_t movementLines = 0;  // rows of the thirteen movement tables
  double seconds = 0;
};

// Bad options, an existing file, or a database that could not be made.
class DemoError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Creates the database file `path` (embedded) and fills it. Never touches
// an existing file; a half-made file is removed when filling fails.
DemoSummary CreateDemoDatabase(const std::string& path, const DemoOptions& options);

}  // namespace avgcost::demo
