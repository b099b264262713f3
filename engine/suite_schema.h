#pragma once
// The suite's tables, columns and stock triggers a run needs, looked for
// before it creates or changes anything (its own guard and work tables
// included) and before a preview reads: a database of another kind is
// refused as such, not half-way through with a statement's error.
#include <string>
#include <vector>

#include "db/statement_runner.h"
#include "engine/run_error.h"

namespace avgcost {

// One thing of the suite's that a database lacks.
struct SchemaLack {
  enum class Kind { Table, Column, Trigger };
  Kind kind;
  std::string name;  // "CARRY_LIST", "PRODUCT.STOCK_QTY", "POS_SUBUPDATE"
  bool operator==(const SchemaLack&) const = default;
};
// "table CARRY_LIST", "column PRODUCT.STOCK_QTY", "trigger POS_SUBUPDATE".
std::string LackText(const SchemaLack& lack);

// The database lacks what a run needs. What() is for the operator;
// Missing() names each lack, for a front end to say in its own words.
class NotTheSuitesDatabase : public RunError {
 public:
  explicit NotTheSuitesDatabase(std::vector<SchemaLack> missing);
  const std::vector<SchemaLack>& Missing() const { return missing_; }

 private:
  std::vector<SchemaLack> missing_;
};

// What the database lacks of the suite's tables, columns and triggers that
// the run's statements name (a missing table alone, not each of its
// columns); empty when it has them all. Reads only.
std::vector<SchemaLack> MissingSuiteSchema(StatementRunner& runner);

// Raises NotTheSuitesDatabase when MissingSuiteSchema finds a lack.
void RequireSuiteSchema(StatementRunner& runner);

}  // namespace avgcost
