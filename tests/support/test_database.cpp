/*
 * Gives each TestDatabase a Firebird file of its own without running the schema script every time.
 * The first use builds a template from the script; each object then copies that file and opens a
 * connection on the copy. Exec, Insert and the reading helpers go through a second connection, the
 * checker, which is opened when first needed. They call Checkpoint on it so that their own changes
 * are committed and those of other connections become visible.
 */
#include "support/test_database.h"

#include <algorithm>
#include <cstdio>

#include <fstream>
#include <mutex>
#include <sstream>

#include "db/schema_contract.h"
#include "db/sql_script.h"
#include "settings/big5.h"

namespace avgcost::test {

ConnectionSettings EmbeddedSettings(const std::string& path) {
  ConnectionSettings s;
  s.database = path;
  return s;
}

std::vector<std::vector<Value>> AllRows(Connection& connection, const std::string& sql, const Params& params) {
  std::vector<std::vector<Value>> rows;
  connection.Query(
      sql, params, [](const std::vector<std::string>&) {},
      [&](std::vector<Value>&& row) { rows.push_back(std::move(row)); });
  return rows;
}

std::string SchemaTemplatePath() {
  static TempDir folder;  // removed when the program ends
  static std::string path;
  static std::once_flag once;
  // Runs once per program, even when several threads ask at the same time; the others wait until
  // the template is complete.
  std::call_once(once, [] {
    path = (folder.Path() / "schema.fdb").string();
    std::ifstream in(AVGCOST_SCHEMA_SQL);
    std::stringstream script;
    script << in.rdbuf();
    Connection::CreateDatabase(path, EmbeddedSettings(path));
    // Local to the lambda, so it is closed before the path is returned and the file is copied.
    Connection connection(EmbeddedSettings(path));
    RunSqlScript(connection, script.str());
  });
  return path;
}

TestDatabase::TestDatabase() {
  path_ = (dir_.Path() / "test.fdb").string();
  std::filesystem::copy_file(SchemaTemplatePath(), path_);
  connection_ = std::make_unique<Connection>(Settings());
}

TestDatabase::~TestDatabase() {
  // Both connections are closed in the body, which runs before any member is destroyed, and so
  // before dir_ deletes the folder with the open file.
  connection_.reset();
  checker_.reset();
}

ConnectionSettings TestDatabase::Settings() const { return EmbeddedSettings(path_); }

Connection& TestDatabase::Checker() {
  if (!checker_) checker_ = std::make_unique<Connection>(Settings());
  return *checker_;
}

void TestDatabase::Exec(const std::string& sql, const Params& params) {
  Checker().Execute(sql, params);
  Checker().Checkpoint();
}

std::vector<std::vector<Value>> TestDatabase::Rows(const std::string& sql, const Params& params) {
  Checker().Checkpoint();  // see what others committed since
  return AllRows(Checker(), sql, params);
}

Value TestDatabase::Scalar(const std::string& sql, const Params& params) {
  auto rows = Rows(sql, params);
  // No row and a null in the first column give the same result, so a caller cannot tell them
  // apart.
  if (rows.empty() || rows[0].empty()) return Value::Null();
  return rows[0][0];
}

double TestDatabase::Number(const std::string& sql, const Params& params) { return Scalar(sql, params).AsNumber(sql); }

std::string TestDatabase::Text(const std::string& sql, const Params& params) {
  return FromBig5(Scalar(sql, params).AsText());
}

// Table and column names go into the SQL as they are, and each column name is also its parameter
// name, so it may occur only once in a row. A row with A as text and B as null gives (A, B) VALUES
// (:A, NULL) and one parameter.
void TestDatabase::Insert(const std::string& table, const std::vector<std::pair<std::string, Cell>>& row) {
  std::string columns, values;
  Params params;
  for (const auto& [name, cell] : row) {
    columns += (columns.empty() ? "" : ", ") + name;
    if (std::holds_alternative<std::nullopt_t>(cell)) {
      values += std::string(values.empty() ? "" : ", ") + "NULL";
      continue;
    }
    values += std::string(values.empty() ? "" : ", ") + ":" + name;
    if (auto* text = std::get_if<std::string>(&cell))
      params.push_back({name, ToBig5(*text)});
    else
      params.push_back({name, std::get<double>(cell)});
  }
  Checker().Execute("INSERT INTO " + table + " (" + columns + ") VALUES (" + values + ")", params);
  // Commit for good: a retained transaction would keep the table locked
  // against the run's index creation.
  Checker().Checkpoint();
}

int TestDatabase::TriggerHits() { return static_cast<int>(Number("SELECT SUM(HITS) FROM TRIGGER_HITS")); }

// Gives one entry per name in kStockTriggers, in that order, with "?" for a trigger that is not
// found, so two states can be compared as strings.
std::string TestDatabase::TriggerStates() {
  std::string states;
  for (const char* name : contract::kStockTriggers) {
    Value v =
        Scalar("SELECT RDB$TRIGGER_INACTIVE FROM RDB$TRIGGERS WHERE RDB$TRIGGER_NAME = '" + std::string(name) + "'");
    states += v.IsNull() ? "?" : v.AsText().Bytes();
  }
  return states;
}

// Sends the rows in blocks of up to 100 products, two inserts each, and Exec commits every block:
// a count of 250 makes blocks of 100, 100 and 50. Ids count from P00000, and a count of 0 sends
// nothing.
void SeedProducts(TestDatabase& db, int count, const std::string& purchaseDate) {
  for (int first = 0; first < count; first += 100) {
    std::string block = "EXECUTE BLOCK AS BEGIN\n";
    for (int i = first; i < std::min(count, first + 100); ++i) {
      char id[16];
      std::snprintf(id, sizeof id, "P%05d", i);
      block += std::string("INSERT INTO PRODUCT (PROD_ID, STOCK_QTY, BEFORE_QTY, FIRST_COST) VALUES ('") + id +
               "', 'Y', 10, 5);\n";
      block += std::string(
                   "INSERT INTO INSTORAGE_SUB (PROD_ID, BILL_DATE, KEYINTIME, FLAG, QTY, GIVE_QTY, "
                   "NET_COST, STD_COST, AMT) VALUES ('") +
               id + "', '" + purchaseDate + "', '240102-090000 001', '進貨', 10, 0, 7, 7, 70);\n";
    }
    db.Exec(block + "END");
  }
}

}  // namespace avgcost::test
