#include "demo/table_loader.h"

#include <cstdint>
#include <map>
#include <string>

namespace avgcost::demo {
namespace {

// With forced writes off a commit is cheap, but a transaction's undo log
// grows with its rows; 1,000, 10,000 and 100,000 rows a commit measured
// alike.
constexpr std::size_t kRowsPerCommit = 10000;
// Pages the filling connection keeps: a dirty page written out before the
// commit is a synchronous write of its own.
constexpr std::uint32_t kFillCachePages = 32768;

// One row an execute: parametrized EXECUTE BLOCKs of 4 to 8 rows measured
// at most a tenth faster on the rows (a few per cent of the whole fill),
// and more rows a block were slower.
//
// The insert of a row whose null cells are the bits of `nulls`: a null is
// written as NULL, every other cell is the parameter named after its column.
std::string InsertText(const TableRows& rows, std::uint64_t nulls) {
  std::string names, values;
  for (std::size_t i = 0; i < rows.columns.size(); ++i) {
    const char* comma = i == 0 ? "" : ", ";
    names.append(comma).append(rows.columns[i]);
    values.append(comma);
    if (nulls >> i & 1)
      values.append("NULL");
    else
      values.append(":").append(rows.columns[i]);
  }
  return "INSERT INTO " + rows.table + " (" + names + ") VALUES (" + values + ")";
}

}  // namespace

TableLoader::TableLoader(ConnectionSettings settings)
    : connection_([&] {
        settings.pageCache = kFillCachePages;
        return std::move(settings);
      }()) {}

TableLoader::~TableLoader() { connection_.RollbackWork(); }

void TableLoader::Load(const TableRows& rows) {
  const std::size_t width = rows.columns.size();
  Params params;
  for (const std::string& column : rows.columns) params.push_back({column, 0.0});
  // Statement texts by the places of a row's nulls: a table has one or two.
  std::map<std::uint64_t, std::string> texts;
  for (std::size_t r = 0; r < rows.RowCount(); ++r) {
    const Value* row = &rows.cells[r * width];
    std::uint64_t nulls = 0;
    for (std::size_t i = 0; i < width; ++i) {
      switch (row[i].kind) {
        case Value::Kind::Null:
          nulls |= std::uint64_t{1} << i;
          break;
        case Value::Kind::Text:
          params[i].value = row[i].text;
          break;
        case Value::Kind::Number:
          params[i].value = row[i].number;
          break;
      }
    }
    auto text = texts.find(nulls);
    if (text == texts.end()) text = texts.emplace(nulls, InsertText(rows, nulls)).first;
    if (!connection_.InWork()) connection_.BeginWork();
    connection_.Execute(text->second, params);
    RowDone();
  }
}

void TableLoader::RowDone() {
  if (++rowsInWork_ < kRowsPerCommit) return;
  connection_.CommitWork();
  rowsInWork_ = 0;
}

void TableLoader::Finish() {
  if (connection_.InWork()) connection_.CommitWork();
  rowsInWork_ = 0;
}

}  // namespace avgcost::demo
