/*
 * Checks, by reading only the catalogue, that a database has the tables, columns and stock
 * triggers the run relies on. MissingSuiteSchema compares the needed names with those found and
 * gathers every lack; RequireSuiteSchema turns a non-empty list into one exception whose message
 * names them all. It has to run before the first write, since that message says nothing was
 * changed.
 */
#include "engine/suite_schema.h"

#include <map>
#include <set>

#include "db/maintenance.h"
#include "db/schema_contract.h"

namespace avgcost {
namespace {

// The columns the run's statements name, table by table (the product
// selection, the ledger, the pre-pass, the write-back, the run record).
// The tool's own tables (the daily averages, the guard) it makes itself.
struct NeededTable {
  const char* table;
  std::vector<const char*> columns;
};

// A statement that names a further column needs it added here, or its absence shows only when that
// statement runs.
const NeededTable kNeeded[] = {
    {"PRODUCT", {"PROD_ID", "STOCK_QTY", "BEFORE_QTY", "FIRST_COST", "CHG_DATE", "AVG_COST"}},
    {"INSTORAGE_SUB",
     {"PROD_ID", "MASTERBILLID", "KEYINTIME", "BILL_DATE", "FLAG", "BILL_KIND", "QTY", "GIVE_QTY", "NET_COST",
      "STD_COST", "V_PRICE", "PACK_QTY", "AMT", "ADD_COST", "ADD_AMT", "O_AVG", "N_AVG"}},
    {"INSTORAGEBK_SUB",
     {"PROD_ID", "KEYINTIME", "BILL_DATE", "FLAG", "QTY", "GIVE_QTY", "NET_COST", "STD_COST", "ADD_COST", "ADD_AMT",
      "N_AVG"}},
    {"SAL_SUB", {"PROD_ID", "BILL_DATE", "KEYINTIME", "FLAG", "QTY", "GIVE_QTY", "AMT", "AVG_COST"}},
    {"SALBK_SUB", {"PROD_ID", "BILL_DATE", "KEYINTIME", "FLAG", "QTY", "GIVE_QTY", "AMT", "AVG_COST"}},
    {"SAL_SUB_DET", {"D_PROD_ID", "PROD_ID", "BILL_DATE", "KEYINTIME", "FLAG", "T_SALQTY", "D_COST"}},
    {"SALBK_SUB_DET", {"D_PROD_ID", "PROD_ID", "BILL_DATE", "KEYINTIME", "FLAG", "T_SALQTY", "D_COST"}},
    {"POS_SUB", {"PROD_ID", "SAL_DATE", "SAL_QTY", "AMT", "FLAG", "AVG_COST"}},
    {"POS_SUB_DET", {"D_PROD_ID", "PROD_ID", "SAL_DATE", "T_SALQTY", "D_COST"}},
    {"CHGQTY_MASTER", {"BILL_DATE"}},
    {"CHGQTY_SUB", {"PROD_ID", "BILL_DATE", "KEYINTIME", "E_QTY", "NOW_QTY", "AVG_COST"}},
    {"TRNIN_SUB", {"PROD_ID", "BILL_DATE", "KEYINTIME", "QTY", "AMT", "FLAG"}},
    {"TRNOUT_SUB", {"PROD_ID", "BILL_DATE", "KEYINTIME", "QTY", "AMT", "FLAG"}},
    {"ASMPROD_TARSUB", {"PROD_ID", "BILL_DATE", "KEYINTIME", "QTY", "T_STD_AMT", "FLAG", "O_AVG", "N_AVG"}},
    {"ASMPROD_SRCSUB", {"PROD_ID", "BILL_DATE", "KEYINTIME", "FLAG", "RU_QTY"}},
    {"CARRY_LIST", {"NEXT_DATE", "YM_ID", "TABLE_NAME", "INI_DATE", "END_DATE", "CHG_DATE"}},
};

// Whether `columns` ("TABLE.COLUMN") hold one of `table`'s.
bool HasTable(const std::map<std::string, ColumnShape>& columns, const std::string& table) {
  // The map is sorted, so the first key not below "SAL_SUB." is one of that table's columns if it
  // has any. The dot keeps "SAL_SUB_DET.FLAG" from counting as a column of SAL_SUB.
  const auto it = columns.lower_bound(table + ".");
  return it != columns.end() && it->first.starts_with(table + ".");
}

std::string Listed(const std::vector<SchemaLack>& lacks) {
  std::string text;
  for (const SchemaLack& lack : lacks) text += (text.empty() ? "" : ", ") + LackText(lack);
  return text;
}

}  // namespace

std::string LackText(const SchemaLack& lack) {
  switch (lack.kind) {
    case SchemaLack::Kind::Table:
      return "table " + lack.name;
    case SchemaLack::Kind::Column:
      return "column " + lack.name;
    case SchemaLack::Kind::Trigger:
      break;
  }
  return "trigger " + lack.name;
}

// The base class is initialised first, so the message is built from the list before it is moved
// into the member.
NotTheSuitesDatabase::NotTheSuitesDatabase(std::vector<SchemaLack> missing)
    : RunError("this is not the suite's database (missing: " + Listed(missing) + "); nothing was changed"),
      missing_(std::move(missing)) {}

// Lacks come in the order of kNeeded, then the triggers; an empty result means all was found. Only
// the presence of a column is checked, not its type.
std::vector<SchemaLack> MissingSuiteSchema(StatementRunner& runner) {
  using Kind = SchemaLack::Kind;
  std::vector<std::string> tables;
  for (const NeededTable& needed : kNeeded) tables.push_back(needed.table);
  const std::map<std::string, ColumnShape> columns = ReadColumnShapes(runner, tables);
  std::vector<SchemaLack> missing;
  for (const NeededTable& needed : kNeeded) {
    const std::string table = needed.table;
    if (!HasTable(columns, table)) {
      missing.push_back({Kind::Table, table});
      // A missing table is reported once, without a line for each of its columns.
      continue;
    }
    for (const char* column : needed.columns)
      if (!columns.contains(table + "." + column)) missing.push_back({Kind::Column, table + "." + column});
  }
  std::string names;
  // Gives a quoted list such as 'A','B' for the IN clause; the names are the contract's constants,
  // not input.
  for (const char* trigger : contract::kStockTriggers) names += (names.empty() ? "'" : ",'") + std::string(trigger) + "'";
  std::set<std::string> found;
  // Firebird pads catalogue names with blanks; without TRIM the exact lookups below would find
  // none of them.
  runner.GetConnection().Query(
      "SELECT TRIM(RDB$TRIGGER_NAME) FROM RDB$TRIGGERS WHERE RDB$TRIGGER_NAME IN (" + names + ")", {},
      [](const std::vector<std::string>&) {}, [&](std::vector<Value>&& row) { found.insert(row[0].AsText().Bytes()); });
  for (const char* trigger : contract::kStockTriggers)
    if (!found.contains(trigger)) missing.push_back({Kind::Trigger, trigger});
  return missing;
}

// Returns quietly when nothing is missing.
void RequireSuiteSchema(StatementRunner& runner) {
  if (std::vector<SchemaLack> missing = MissingSuiteSchema(runner); !missing.empty())
    throw NotTheSuitesDatabase(std::move(missing));
}

}  // namespace avgcost
