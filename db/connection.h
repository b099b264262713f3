#pragma once
// The one connection to the suite's database, through the Firebird client
// library. It opens with the first statement that needs it, keeps prepared
// statements for reuse, and owns the unit of commit.
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>

#include "db/connection_settings.h"
#include "db/value.h"

namespace Firebird {
class FbException;
class IAttachment;
class ITransaction;
class IStatement;
}  // namespace Firebird

namespace avgcost {

class PreparedStatement;

// What a run's statements cost; the benchmark reads these.
struct ConnectionStats {
  std::uint64_t reads = 0;     // queries opened
  std::uint64_t writes = 0;    // statements executed without a result
  std::uint64_t prepares = 0;  // statement texts prepared
  std::uint64_t commits = 0;   // hard commits
  std::uint64_t rowsFetched = 0;
};

class Connection {
 public:
  explicit Connection(ConnectionSettings settings);
  ~Connection();
  Connection(const Connection&) = delete;
  Connection& operator=(const Connection&) = delete;

  const ConnectionSettings& Settings() const { return settings_; }
  void SetDatabase(std::string database);  // before opening

  void Open();  // no-op when open; throws ConnectError
  bool IsOpen() const { return attachment_ != nullptr; }
  void Close();  // commits what is pending and detaches

  // Creates an empty database (dialect 3, forced writes on) at `database`.
  static void CreateDatabase(const std::string& database, const ConnectionSettings& settings);

  // Runs `text` (database bytes) as a statement without a result.
  void Execute(const std::string& text, const Params& params);
  // Runs `text` as a query and hands each row to `onRow`; `onColumns`
  // receives the column names first. Stops after `maxRows` rows (0: all).
  void Query(const std::string& text, const Params& params,
             const std::function<void(const std::vector<std::string>&)>& onColumns,
             const std::function<void(std::vector<Value>&&)>& onRow, std::size_t maxRows = 0);

  // Ends the current transaction for good and starts the next one, so the
  // oldest snapshot of the database can advance. A run calls it between
  // products.
  void Checkpoint();

  // Drops a broken attachment without talking to it and opens a new one.
  void Reconnect();

  const ConnectionStats& Stats() const { return stats_; }

  // How often a statement that met a row changed under it runs again.
  static constexpr int kConflictAttempts = 5;

 private:
  [[noreturn]] void Failed(const Firebird::FbException& e);
  void Abandon();
  PreparedStatement& Prepare(const std::string& text);
  void StartTransaction();
  void StatementDone(bool changedDefinitions);
  Firebird::ITransaction* Transaction();

  ConnectionSettings settings_;
  Firebird::IAttachment* attachment_ = nullptr;
  Firebird::ITransaction* transaction_ = nullptr;
  std::map<std::string, std::unique_ptr<PreparedStatement>> statements_;
  ConnectionStats stats_;
};

}  // namespace avgcost
