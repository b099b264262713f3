#pragma once
// The tables this tool makes for itself (the work table of daily averages,
// the run guard's table). Each is made whole in one transaction, with its
// index and grants; a making that a kill or a crash interrupted (a table
// without its record format, its columns or its key) is found on the next
// start and made again, so no later run trips over it.
#include <string>
#include <vector>

#include "db/connection.h"

namespace avgcost {

struct OwnTable {
  std::string name;                  // upper case
  std::vector<std::string> columns;  // upper case; each must be there
  std::string create;                // CREATE TABLE ...
  std::string createIndex;           // CREATE INDEX ..., or empty
  std::string indexName;             // the index createIndex makes
  bool primaryKey = false;           // `create` declares one
  std::vector<std::string> grants;   // made with the table
};

enum class OwnTableState {
  Missing,
  Whole,
  IndexMissing,  // the table is whole but for its index
  HalfMade,      // its making was cut short: it is made again
};

OwnTableState InspectOwnTable(Connection& connection, const OwnTable& table);

// Makes the table whole and says what it found. A missing index alone is
// added; should that fail, the table is made again. Definition errors are
// raised as the database gave them.
OwnTableState EnsureOwnTable(Connection& connection, const OwnTable& table);

}  // namespace avgcost
