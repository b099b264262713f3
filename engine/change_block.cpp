/*
 * Sends a product's changes as EXECUTE BLOCK statements with a fixed number of slots, where a code
 * in each slot tells the block what to do. SendChanges cuts the list into blocks, picks a text by
 * size and fills its slots through BlockParams. When a block fails with an error worth resending,
 * SendOne repeats that block's changes one statement at a time. The codes from CodeOf and the
 * branches written by BlockText must agree, since only that number ties a change to its SQL.
 */
#include "engine/change_block.h"

#include <array>
#include <iterator>
#include <string>

#include "db/db_error.h"
#include "db/schema_contract.h"
#include "engine/product_writes.h"

namespace avgcost {
namespace {

using What = Change::What;

// Gives the step name under which a resent change reports its error. A cell takes it from its
// table's statement, so that pointer must be set.
const char* StepOf(const Change& c) {
  switch (c.what) {
    case What::RemoveDay:
    case What::UpdateDay:
    case What::InsertDay:
      return movement_kinds::kDayStep;
    case What::Master:
      return movement_kinds::kMasterStep;
    case What::Cell:
      break;
  }
  return c.statement->context;
}

// The number a block's procedure knows a change by: the three day
// statements, the master, then one per kind of movement_kinds::kAll.
constexpr int kFirstCellCode = 4;

int CodeOf(const Change& c) {
  // The enum's own values 0 to 3 serve as codes, so reordering Change::What changes what a block
  // does.
  if (c.what != What::Cell) return static_cast<int>(c.what);
  // Statements are compared by address: a change must point into kAll itself, as a copy with the
  // same content ends in the logic_error. The entry at index 2 gets code 6.
  for (std::size_t i = 0; i < std::size(movement_kinds::kAll); ++i)
    if (&movement_kinds::kAll[i].statement == c.statement) return kFirstCellCode + static_cast<int>(i);
  throw std::logic_error("SendChanges: a change to a table no kind writes");
}

constexpr const char* kText = " VARCHAR(255) CHARACTER SET NONE";
constexpr const char* kNumber = " DOUBLE PRECISION";

// What change `code` does, in the block's procedure W(P, T, K, C, O).
std::string CellStatement(const WriteStatement& st) {
  const std::string table = st.table, key = st.keyColumn, cost = st.costColumn;
  // IS DISTINCT FROM treats null as a value, so a null cost is still filled in, while a row that
  // already holds the cost is left untouched.
  if (!st.oldCostColumn)
    return "UPDATE " + table + " SET " + cost + " = :C WHERE PROD_ID = :P AND " + key + " = :K AND " + cost +
           " IS DISTINCT FROM :C";
  const std::string old = st.oldCostColumn;
  // Either column being different is enough to write both.
  return "UPDATE " + table + " SET " + old + " = :O, " + cost + " = :C WHERE PROD_ID = :P AND " + key + " = :K AND (" +
         old + " IS DISTINCT FROM :O OR " + cost + " IS DISTINCT FROM :C)";
}

// The block of `slots` changes. A slot whose T is -1 is empty.
std::string BlockText(std::size_t slots) {
  const std::string day = contract::kDayAvgTable;
  std::string s = std::string("EXECUTE BLOCK (P") + kText + " = :P";
  // Slot 0 takes T0, K0, C0 and O0, slot 1 takes T1 and so on. BlockParams builds the same names,
  // so both must change together.
  for (std::size_t i = 0; i < slots; ++i) {
    const std::string n = std::to_string(i);
    s += ",\n  T" + n + " SMALLINT = :T" + n + ", K" + n + kText + " = :K" + n + ", C" + n + kNumber + " = :C" + n +
         ", O" + n + kNumber + " = :O" + n;
  }
  // The statements stand once in the local procedure W, and each slot adds only its parameters and
  // one call.
  s += ")\nAS\nDECLARE PROCEDURE W (P" + std::string(kText) + ", T SMALLINT, K" + kText + ", C" + kNumber + ", O" +
       kNumber + ")\nAS\nBEGIN\n";
  s += "  IF (T = 0) THEN DELETE FROM " + day + " WHERE PROD_ID = :P AND CHG_DATE = :K;\n";
  s += "  ELSE IF (T = 1) THEN UPDATE " + day + " SET AVG_COST = :C WHERE PROD_ID = :P AND CHG_DATE = :K;\n";
  s += "  ELSE IF (T = 2) THEN INSERT INTO " + day + " (PROD_ID, CHG_DATE, AVG_COST) VALUES (:P, :K, :C);\n";
  s += "  ELSE IF (T = 3) THEN UPDATE PRODUCT SET AVG_COST = :C WHERE PROD_ID = :P AND AVG_COST IS DISTINCT FROM :C;\n";
  // The same sum of kFirstCellCode and index as in CodeOf.
  for (std::size_t i = 0; i < std::size(movement_kinds::kAll); ++i)
    s += "  ELSE IF (T = " + std::to_string(kFirstCellCode + i) + ") THEN " +
         CellStatement(movement_kinds::kAll[i].statement) + ";\n";
  s += "END\nBEGIN\n";
  // The calls run in slot order, which keeps the order of the changes.
  for (std::size_t i = 0; i < slots; ++i) {
    const std::string n = std::to_string(i);
    s += "  IF (T" + n + " >= 0) THEN EXECUTE PROCEDURE W(:P, :T" + n + ", :K" + n + ", :C" + n + ", :O" + n + ");\n";
  }
  return s + "END";
}

// Blocks come in a few sizes, each a text prepared once: the smallest
// that holds what is left.
constexpr std::array<std::size_t, 3> kSlotCounts = {8, 32, kBlockChanges};

// Gives an index into kSlotCounts: 8 changes give 0, 9 give 1 and 33 give 2. Anything larger also
// gives the last index, so the caller must keep to kBlockChanges at most.
std::size_t SizeFor(std::size_t changes) {
  std::size_t i = 0;
  while (i + 1 < kSlotCounts.size() && changes > kSlotCounts[i]) ++i;
  return i;
}

// The block of kSlotCounts[size] slots, its text made once.
const std::string& SizedBlock(std::size_t size) {
  // All three texts are built on the first call and live until the program ends, so the returned
  // reference stays valid.
  static const std::array<std::string, 3> texts = {BlockText(kSlotCounts[0]), BlockText(kSlotCounts[1]),
                                                   BlockText(kSlotCounts[2])};
  return texts[size];
}

Params BlockParams(const Big5Text& productId, const Change* changes, std::size_t count, std::size_t slots) {
  Params params;
  // One parameter for the product and four for each slot: 33 for a block of 8.
  params.reserve(1 + 4 * slots);
  params.push_back({"P", productId});
  for (std::size_t i = 0; i < slots; ++i) {
    const std::string n = std::to_string(i);
    if (i < count) {
      const Change& c = changes[i];
      params.push_back({"T" + n, static_cast<double>(CodeOf(c))});
      params.push_back({"K" + n, c.key});
      params.push_back({"C" + n, c.avg});
      params.push_back({"O" + n, c.oldAvg});
    } else {
      // An unused slot still needs its four values, because the text names them. The -1 keeps W
      // from being called, so the other three are fillers.
      params.push_back({"T" + n, -1.0});
      params.push_back({"K" + n, Big5Text()});
      params.push_back({"C" + n, 0.0});
      params.push_back({"O" + n, 0.0});
    }
  }
  return params;
}

// One change by the suite's own statement for it.
void SendOne(StatementRunner& runner, const Big5Text& productId, const Change& c) {
  const std::string day = contract::kDayAvgTable;
  // The first four cases finish here; only a cell goes on to the statements below the switch.
  switch (c.what) {
    case What::RemoveDay:
      runner.Execute({"DELETE FROM " + day + " WHERE PROD_ID = :PROD_ID AND CHG_DATE = :CHG_DATE"},
                     {{"PROD_ID", productId}, {"CHG_DATE", c.key}});
      return;
    case What::UpdateDay:
      runner.Execute({"UPDATE " + day + " SET AVG_COST = :AVG_COST WHERE PROD_ID = :PROD_ID AND CHG_DATE = :CHG_DATE"},
                     {{"AVG_COST", c.avg}, {"PROD_ID", productId}, {"CHG_DATE", c.key}});
      return;
    case What::InsertDay:
      runner.Execute({"INSERT INTO " + day + " (PROD_ID, CHG_DATE, AVG_COST) VALUES (:PROD_ID, :CHG_DATE, :AVG_COST)"},
                     {{"PROD_ID", productId}, {"CHG_DATE", c.key}, {"AVG_COST", c.avg}});
      return;
    case What::Master:
      runner.Execute({"UPDATE PRODUCT SET AVG_COST = :AVG_COST WHERE PROD_ID = :PROD_ID ",
                      " AND AVG_COST IS DISTINCT FROM :AVG_COST "},
                     {{"AVG_COST", c.avg}, {"PROD_ID", productId}});
      return;
    case What::Cell:
      break;
  }
  const WriteStatement& st = *c.statement;
  const std::string table = st.table;
  // The history shape takes its cost and key columns from the statement, while the other two forms
  // name N_AVG and KEYINTIME outright.
  if (st.shape == WriteStatement::Shape::History) {
    const std::string cost = st.costColumn;
    runner.Execute({"update " + table + " set " + cost + " = :a_cost ",
                    std::string("  where prod_id = :prod_id  and ") + st.keyColumn + " = :bill_date ",
                    "  and " + cost + " is distinct from :a_cost "},
                   {{"a_cost", c.avg}, {"prod_id", productId}, {"bill_date", c.key}});
  } else if (st.oldCostColumn) {
    runner.Execute(
        {"UPDATE " + table + " SET O_AVG=:O_AVG, N_AVG = :AVG_COST ", " WHERE PROD_ID = :PROD_ID ",
         " AND KEYINTIME = :KEYINTIME ", " AND (O_AVG IS DISTINCT FROM :O_AVG OR N_AVG IS DISTINCT FROM :AVG_COST) "},
        {{"O_AVG", c.oldAvg}, {"AVG_COST", c.avg}, {"PROD_ID", productId}, {"KEYINTIME", c.key}});
  } else {
    runner.Execute({"UPDATE " + table + " SET N_AVG = :AVG_COST ", " WHERE PROD_ID = :PROD_ID ",
                    " AND KEYINTIME = :KEYINTIME ", " AND N_AVG IS DISTINCT FROM :AVG_COST "},
                   {{"AVG_COST", c.avg}, {"PROD_ID", productId}, {"KEYINTIME", c.key}});
  }
}

}  // namespace

void SendChanges(StatementRunner& runner, const Big5Text& productId, const std::vector<Change>& changes,
                 std::size_t& failedRow, const std::function<bool()>& stopRequested) {
  // 300 changes go as 128, 128 and 44; the last 44 use the 128-slot text with 84 slots empty. An
  // empty list sends nothing.
  for (std::size_t from = 0; from < changes.size(); from += kBlockChanges) {
    if (stopRequested()) throw WritesStopped{};
    const std::size_t count = std::min(kBlockChanges, changes.size() - from);
    // Set before sending, so that an error raised for the whole block still leaves a row to
    // report.
    failedRow = changes[from].row;
    try {
      // A single block is the product's one write: it needs no savepoint.
      Connection& connection = runner.GetConnection();
      const std::size_t size = SizeFor(count);
      const std::string& text = SizedBlock(size);
      const Params params = BlockParams(productId, &changes[from], count, kSlotCounts[size]);
      // With more than one block, none of them is the product's single write, so each goes through
      // the plain Execute.
      changes.size() <= kBlockChanges ? connection.ExecuteLastOfUnit(text, params) : connection.Execute(text, params);
    } catch (const DbError& e) {
      // The resend counts on the failed block having left nothing behind; otherwise its inserts
      // would be made twice.
      if (!WorthResendingInParts(e)) throw;
      for (std::size_t i = from; i < from + count; ++i) {
        if (stopRequested()) throw WritesStopped{};
        // Moves along with each change, so a failing statement leaves its own row here. If every
        // resend succeeds, the block's error is dropped and the next block follows.
        failedRow = changes[i].row;
        InWriteStep(StepOf(changes[i]), [&] { SendOne(runner, productId, changes[i]); });
      }
    }
  }
}

}  // namespace avgcost
