#include "demo/demo_database.h"

#include <chrono>
#include <filesystem>
#include <system_error>
#include <utility>
#include <vector>

#include "db/connection.h"
#include "db/maintenance.h"
#include "db/sql_script.h"
#include "db/statement_runner.h"
#include "demo/schema_script.h"
#include "demo/store_history.h"
#include "demo/table_loader.h"
#include "settings/big5.h"

namespace avgcost::demo {
namespace {

std::vector<std::string> SuiteIndexes(Connection& connection) {
  std::vector<std::string> names;
  connection.Query(
      "SELECT TRIM(RDB$INDEX_NAME) FROM RDB$INDICES WHERE COALESCE(RDB$SYSTEM_FLAG, 0) = 0 AND RDB$INDEX_NAME NOT IN "
      "(SELECT RDB$INDEX_NAME FROM RDB$RELATION_CONSTRAINTS WHERE RDB$INDEX_NAME IS NOT NULL) ORDER BY 1",
      {}, [](const std::vector<std::string>&) {},
      [&](std::vector<Value>&& row) { names.push_back(FromBig5(row[0].AsText())); });
  return names;
}

void Fill(const ConnectionSettings& settings, std::vector<TableRows> tables) {
  {
    Connection connection(settings);
    RunSqlScript(connection, SchemaScript());
    // The history goes in as it stands: the suite's stock triggers would
    // book every line a second time.
    StatementRunner runner(connection);
    TriggerSuspension::Suspend(runner);
    // Indexes are built once at the end rather than row by row.
    for (const auto& name : SuiteIndexes(connection)) connection.Execute("ALTER INDEX " + name + " INACTIVE", {});
  }
  {
    TableLoader loader(settings);
    // Each table's rows go once loaded: the index builds want the memory.
    for (TableRows& table : tables) {
      loader.Load(table);
      table = {};
    }
    loader.Finish();
  }
  Connection connection(settings);
  for (const auto& name : SuiteIndexes(connection)) connection.Execute("ALTER INDEX " + name + " ACTIVE", {});
  StatementRunner runner(connection);
  TriggerSuspension::Resume(runner);
  connection.Checkpoint();
  connection.Close();
  ConnectionSettings forced = settings;
  forced.forcedWrites = true;
  Connection(forced).Open();
}

}  // namespace

DemoSummary CreateDemoDatabase(const std::string& path, const DemoOptions& options) {
  if (options.products < 1 || options.products > 100000)
    throw DemoError("The number of products must be between 1 and 100000");
  if (options.days < 7 || options.days > 3650) throw DemoError("The number of days must be between 7 and 3650");
  std::error_code error;
  if (std::filesystem::exists(std::filesystem::symlink_status(path, error)))
    throw DemoError(path + " already exists; a demo database is only made as a new file");

  const auto start = std::chrono::steady_clock::now();
  StoreHistory history = GenerateStoreHistory(options);

  ConnectionSettings settings;
  settings.database = path;
  // Filled with forced writes off, each page goes to disk when the engine
  // sees fit rather than at every commit; they are on again at the end, as
  // on a store's database.
  settings.forcedWrites = false;
  try {
    Connection::CreateDatabase(path, settings);
    settings.forcedWrites.reset();
  } catch (const std::exception& e) {
    throw DemoError(e.what());
  }
  try {
    Fill(settings, std::move(history.tables));
  } catch (const std::exception& e) {
    std::filesystem::remove(path, error);
    throw DemoError(std::string("Filling the demo database failed: ") + e.what());
  }

  DemoSummary summary;
  summary.products = history.products;
  summary.stockedProducts = history.stockedProducts;
  summary.documents = history.documents;
  summary.movementLines = history.movementLines;
  summary.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  return summary;
}

}  // namespace avgcost::demo
