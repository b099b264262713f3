#pragma once
// The one connection to the suite's database, through the Firebird client
// library. It opens with the first statement that needs it, keeps prepared
// statements for reuse, and owns the unit of commit.
#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>

#include "db/connection_settings.h"
#include "db/fb_handle.h"
#include "db/page_cache.h"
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
  bool IsOpen() const { return static_cast<bool>(attachment_); }
  void Close();  // commits what is pending and detaches

  // Creates an empty database (dialect 3, forced writes on) at `database`.
  static void CreateDatabase(const std::string& database, const ConnectionSettings& settings);

  // The one way a statement reaches the database. `text` is UTF-8 source
  // text, sent as Big5 and prepared once per connection; parameter texts
  // are database bytes already. A failure raises DbError with the
  // statement's first line as its context.
  //
  // Runs `text` as a statement without a result.
  void Execute(std::string_view text, const Params& params);
  // Runs `text` as a query and hands each row to `onRow`; `onColumns`
  // receives the column names first. Stops after `maxRows` rows (0: all).
  void Query(std::string_view text, const Params& params,
             const std::function<void(const std::vector<std::string>&)>& onColumns,
             const std::function<void(std::vector<Value>&&)>& onRow, std::size_t maxRows = 0);

  // The unit of work. Outside a work unit every statement is committed as
  // it ends and no transaction stays open. Between BeginWork and
  // CommitWork (or RollbackWork) the statements gather in one transaction,
  // and a lock wait inside it gives up after `lockWaitSeconds` (0: waits
  // as the connection settings say).
  void BeginWork(int lockWaitSeconds = 0);
  // Commits the work; when the commit fails the work is rolled back and
  // the error raised.
  void CommitWork();
  // Undoes the work; never raises.
  void RollbackWork() noexcept;
  bool InWork() const { return inWork_; }
  // A savepoint inside the work, and the way back to it (undoing every
  // statement since, and nothing before). The savepoint is taken just
  // before the next statement without a result, so a unit that writes
  // nothing costs no statement (through a server, no round trip); the
  // way back from a savepoint never taken undoes nothing.
  void Savepoint();
  void RollbackToSavepoint();
  // Runs a statement that is atomic by itself as the unit's last write
  // since Savepoint(): a savepoint still due is not taken for it (through
  // a server, a round trip less), since the statement either stands whole
  // or leaves nothing. Once it stands there is no way back to the
  // savepoint: RollbackToSavepoint raises std::logic_error until the next
  // Savepoint() or unit of work. When it fails, the savepoint is still due.
  void ExecuteLastOfUnit(std::string_view text, const Params& params);

  // Runs definition statements (CREATE, DROP, GRANT) in one transaction,
  // committed once at the end: they all stand, or none does (a failure
  // rolls every one back and is raised). Not inside a unit of work.
  void ExecuteDefinitions(const std::vector<std::string>& texts);

  // Commits whatever is open, for good. Outside a work unit nothing stays
  // open anyway; this is for callers that read the monitoring tables.
  void Checkpoint();
  // True while a transaction of this connection is open.
  bool HasTransaction() const { return static_cast<bool>(transaction_); }

  // Drops a broken attachment without talking to it and opens a new one.
  void Reconnect();

  // Cancels the statement running on another thread, if one runs and has
  // been in the engine for `minAge` at least, once; the statement ends
  // with CancelledError. True when a cancel was sent. A cancel counts only
  // for the statement it was sent for: one that reaches the engine after
  // its statement ended is taken back before the next call. Safe from any
  // thread but a signal handler.
  bool CancelRunningStatement(std::chrono::milliseconds minAge = std::chrono::milliseconds(0));
  // Drops the attachment from another thread while a statement has been in
  // the engine for `minAge` at least: what runs on it ends as a lost
  // connection. The last resort of a stop that does not end; never sent
  // during a commit, whose answer would then be lost. True when sent.
  bool AbortAttachment(std::chrono::milliseconds minAge = std::chrono::milliseconds(0));
  // True when this connection itself dropped its attachment (AbortAttachment):
  // the lost connection that follows was asked for. Cleared by Open.
  bool AbortedByUs() const { return aborted_.load(); }

  // While one stands, no cancel or abort from another thread reaches this
  // connection: for steps that must end whole once begun (a group's commit
  // mark and its commit).
  class CancelShield {
   public:
    explicit CancelShield(Connection& connection);
    ~CancelShield();
    CancelShield(const CancelShield&) = delete;
    CancelShield& operator=(const CancelShield&) = delete;

   private:
    Connection& connection_;
  };

  // Looked at between the rows a query fetches: once it answers true the
  // query ends with CancelledError, so a long read ends at its next rows,
  // not at its last. None by default.
  void SetFetchStop(std::function<bool()> stop) { fetchStop_ = std::move(stop); }

  const ConnectionStats& Stats() const { return stats_; }
  // The page cache asked for when the database was opened (none through a
  // server); the engine's MON$DATABASE says what it uses.
  const PageCacheChoice& PageCacheAsked() const { return pageCache_; }

  // How often a single statement outside a work unit that met a row
  // changed under it runs again.
  static constexpr int kConflictAttempts = 5;

 private:
  [[noreturn]] void Failed(const Firebird::FbException& e);
  void Abandon();
  // Forgets the unit of work's state (not its transaction).
  void EndUnit() noexcept;
  PreparedStatement& Prepare(std::string_view text);
  template <class Fn>
  void InStatement(std::string_view text, Fn fn);
  void StartTransaction();
  void StatementDone(bool changedDefinitions);
  void EndStatementTransaction();
  // Ends the open transaction, if any, without raising.
  void DropTransaction(bool commit) noexcept;
  void Commit();
  Firebird::ITransaction* Transaction();
  template <class Fn>
  void Guarded(Fn fn);
  template <class Fn, class Pred>
  void WithRetries(Fn once, Pred conflictMayRetry);

  // Swaps the attachment under attachmentMutex_ and returns the old one.
  FbRef<Firebird::IAttachment> ExchangeAttachment(FbRef<Firebird::IAttachment> next);

  ConnectionSettings settings_;
  // Written only by the thread that runs statements, and only under
  // attachmentMutex_; another thread's cancel or abort reads it under the
  // same mutex, so it never meets an attachment being released.
  FbRef<Firebird::IAttachment> attachment_;
  std::mutex attachmentMutex_;
  FbRef<Firebird::ITransaction> transaction_;
  std::map<std::string, std::unique_ptr<PreparedStatement>, std::less<>> statements_;
  ConnectionStats stats_;
  PageCacheChoice pageCache_;
  bool inWork_ = false;
  bool holdDefinitions_ = false;  // ExecuteDefinitions: one commit at the end
  bool savepointDue_ = false;     // Savepoint() asked, not yet taken
  bool savepointPassed_ = false;  // a unit's last write stood without it
  int lockWaitSeconds_ = 0;
  // Takes back a cancel that reached the engine after its statement ended.
  void TakeBackCancel() noexcept;

  std::function<bool()> fetchStop_;
  // A statement's start and end, and a cancel's look and send, each whole
  // under this mutex: a cancel is sent only while its statement is busy.
  std::mutex cancelMutex_;
  int shields_ = 0;  // under cancelMutex_
  // A statement in the engine right now, for a cancel from another thread.
  std::atomic<bool> busy_{false};
  std::atomic<bool> committing_{false};
  std::atomic<bool> aborted_{false};
  std::atomic<std::uint64_t> statementSerial_{0};
  std::atomic<std::uint64_t> cancelledSerial_{0};
  std::atomic<std::int64_t> statementStart_{0};  // steady clock ticks
  std::chrono::steady_clock::duration InEngineFor() const;
};

}  // namespace avgcost
