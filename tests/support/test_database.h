#pragma once
// A fresh embedded database built from the suite's schema script, one per
// test, in a temporary folder of its own.
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include "db/connection.h"
#include "db/value.h"
#include "support/big5_compare.h"
#include "support/temp_dir.h"

namespace avgcost::test {

class TestDatabase {
 public:
  TestDatabase();
  ~TestDatabase();

  const std::string& Path() const { return path_; }
  const TempDir& Folder() const { return dir_; }
  ConnectionSettings Settings() const;

  // The connection under test (opens lazily).
  Connection& Conn() {
    if (!connection_) Reconnect();
    return *connection_;
  }
  // Drops the connection under test and the checker, so another process or
  // the server may attach (see ServerDatabase in support/test_files.h).
  void Disconnect() {
    connection_.reset();
    checker_.reset();
  }
  void Reconnect() { connection_ = std::make_unique<Connection>(Settings()); }

  // Seeding and checking, on a connection of their own. SQL texts are UTF-8
  // and go to the database as Big5.
  void Exec(const std::string& sql, const Params& params = {});
  std::vector<std::vector<Value>> Rows(const std::string& sql, const Params& params = {});
  Value Scalar(const std::string& sql, const Params& params = {});
  double Number(const std::string& sql, const Params& params = {});
  // Text read back and shown as UTF-8.
  std::string Text(const std::string& sql, const Params& params = {});
  // Inserts one row; texts are UTF-8 (stored as Big5), std::nullopt is null.
  using Cell = std::variant<std::string, double, std::nullopt_t>;
  void Insert(const std::string& table, const std::vector<std::pair<std::string, Cell>>& row);
  // Firings counted by the stand-ins of the seven stock triggers.
  int TriggerHits();
  // RDB$TRIGGER_INACTIVE of each of the seven, in their order ("0" active).
  std::string TriggerStates();

 private:
  Connection& Checker();

  TempDir dir_;
  std::string path_;
  std::unique_ptr<Connection> connection_;
  std::unique_ptr<Connection> checker_;
};

// Settings that open the file at `path` embedded, as the tests do.
ConnectionSettings EmbeddedSettings(const std::string& path);
// Every row of `sql` (UTF-8) on `connection`.
std::vector<std::vector<Value>> AllRows(Connection& connection, const std::string& sql, const Params& params = {});

// The schema database is built once per test program and copied per test.
std::string SchemaTemplatePath();

// Products P00000.. with 10 at 5 opening and a purchase of 10 at 7 on
// `purchaseDate`: each ends at 6. Loaded in blocks so a long run is quick
// to make.
void SeedProducts(TestDatabase& db, int count, const std::string& purchaseDate = "2024/01/02");

}  // namespace avgcost::test
