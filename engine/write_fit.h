#pragma once
// The refusals a product's writes would meet for a value that does not fit
// its column (a text longer than the column, in the database's bytes; a
// number beyond its type's range), found before anything is written. The
// run and a preview both ask it first, so a product fails in either with
// the same outcome and the same error line. What only writing shows (a
// store's own check constraint or trigger) it cannot know.
#include <cstddef>
#include <map>
#include <stdexcept>
#include <string>

#include "db/maintenance.h"
#include "db/statement_runner.h"
#include "engine/product_writes.h"

namespace avgcost {

// A write whose value does not fit its column. What() is for the operator.
class WriteRefused : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

class WriteFit {
 public:
  // Reads the types of the columns a product's writes fill, once. A work
  // table of daily averages not made yet counts as the run makes it.
  void Load(StatementRunner& runner);
  bool Loaded() const { return loaded_; }
  void Reset();

  // Raises WriteRefused for the first write, in the order they are
  // applied, with a value that does not fit; `failedRow` then names the
  // ledger row that decided it.
  void Check(const Big5Text& productId, const ProductWrites& writes, std::size_t& failedRow) const;

 private:
  // A column a write fills, looked up once; no shape: not known.
  struct Column {
    std::string name;  // "TABLE.COLUMN"
    const ColumnShape* shape = nullptr;
  };
  Column Find(const std::string& name) const;
  static void Fits(const char* context, const Column& column, const Big5Text& text, const char* what);
  static void Fits(const char* context, const Column& column, double number);

  bool loaded_ = false;
  std::map<std::string, ColumnShape> shapes_;
  Column dayProduct_, dayDate_, dayAvg_;
  std::map<WriteTarget, std::pair<Column, Column>> targets_;  // the average's column, the one before's
};

}  // namespace avgcost
