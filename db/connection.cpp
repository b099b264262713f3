#include "db/connection.h"

#include <firebird/Interface.h>
#include <ibase.h>

#include <chrono>
#include <cstring>
#include <stdexcept>

#include "db/db_error.h"
#include "db/fault_point.h"
#include "db/fb_status.h"
#include "db/named_parameters.h"
#include "db/opening_watch.h"
#include "db/page_cache.h"
#include "db/value_codec.h"
#include "settings/big5.h"
#include "settings/text.h"

namespace avgcost {

using namespace Firebird;

// A statement prepared once and kept while its text stays the same.
class PreparedStatement {
 public:
  // `sql` is source text; the database receives it as Big5.
  PreparedStatement(IAttachment* attachment, ITransaction* tra, std::string_view sql, int dialect)
      : PreparedStatement(attachment, tra, ToPositional(sql), dialect) {}

  ~PreparedStatement() {
    try {
      Status status;
      statement_.End([&](IStatement* s) { s->free(&status); });
    } catch (...) {
      // released by its handle
    }
  }

  bool IsDdl() const { return type_ == isc_info_sql_stmt_ddl; }
  bool IsSelect() const { return type_ == isc_info_sql_stmt_select; }
  std::vector<std::string> ColumnNames() const { return output_.ColumnNames(); }

  void Execute(ITransaction* tra, const Params& params) {
    input_.Bind(params);
    Status status;
    if (IsSelect()) {
      Open(tra, status).End([&](IResultSet* cursor) { cursor->close(&status); });
      return;
    }
    statement_->execute(&status, tra, input_.Metadata(), input_.Buffer(),
                        output_.HasColumns() ? output_.Metadata() : nullptr, output_.Buffer());
  }

  // Fetches the rows; `stop`, when given, is looked at every few rows and
  // ends the fetching early (the answer is false then).
  bool Query(IAttachment* attachment, ITransaction* tra, const Params& params,
             const std::function<void(std::vector<Value>&&)>& onRow, std::size_t maxRows,
             const std::function<bool()>& stop, std::size_t& rows) {
    constexpr std::size_t kStopLookEvery = 128;
    input_.Bind(params);
    Status status;
    FbRef<IResultSet> cursor = Open(tra, status);
    bool whole = true;
    while ((maxRows == 0 || rows < maxRows) && cursor->fetchNext(&status, output_.Buffer()) == IStatus::RESULT_OK) {
      onRow(output_.Decode(attachment, tra));
      ++rows;
      if (stop && rows % kStopLookEvery == 0 && stop()) {
        whole = false;
        break;
      }
    }
    cursor.End([&](IResultSet* c) { c->close(&status); });
    return whole;
  }

 private:
  PreparedStatement(IAttachment* attachment, ITransaction* tra, PositionalText positional, int dialect)
      : statement_(Prepared(attachment, tra, ToBig5(positional.text), dialect)),
        output_(OutputOf(statement_.get())),
        input_(std::move(positional.names)) {
    Status status;
    type_ = statement_->getType(&status);
  }

  static IStatement* Prepared(IAttachment* attachment, ITransaction* tra, const Big5Text& text, int dialect) {
    Status status;
    return attachment->prepare(&status, tra, 0, text.Bytes().c_str(), dialect, IStatement::PREPARE_PREFETCH_METADATA);
  }

  static FbRef<IMessageMetadata> OutputOf(IStatement* statement) {
    Status status;
    return FbRef<IMessageMetadata>(statement->getOutputMetadata(&status));
  }

  FbRef<IResultSet> Open(ITransaction* tra, Status& status) {
    return FbRef<IResultSet>(
        statement_->openCursor(&status, tra, input_.Metadata(), input_.Buffer(), output_.Metadata(), 0));
  }

  FbRef<IStatement> statement_;
  RowDecoder output_;
  ParamEncoder input_;
  unsigned type_ = 0;
};

namespace {

constexpr char kSavepointText[] = "SAVEPOINT AVGCOST_UNIT";

// A definition's text up to its column list: what a fault point calls it.
std::string DefinitionHead(const std::string& text) {
  std::string head = text.substr(0, text.find('('));
  while (!head.empty() && head.back() == ' ') head.pop_back();
  return head;
}

// Connection parameter bytes, wiped when they go: they hold the password.
class SecretBytes {
 public:
  explicit SecretBytes(std::vector<unsigned char> bytes) : bytes_(std::move(bytes)) {}
  ~SecretBytes() { std::memset(bytes_.data(), 0, bytes_.size()); }
  SecretBytes(const SecretBytes&) = delete;
  SecretBytes& operator=(const SecretBytes&) = delete;
  unsigned Size() const { return static_cast<unsigned>(bytes_.size()); }
  const unsigned char* Data() const { return bytes_.data(); }

 private:
  std::vector<unsigned char> bytes_;
};

FbRef<IXpbBuilder> NewBuilder(unsigned kind) {
  Status status;
  return FbRef<IXpbBuilder>(Master()->getUtilInterface()->getXpbBuilder(&status, kind, nullptr, 0));
}

SecretBytes BuildDpb(const ConnectionSettings& s, bool create, std::uint32_t cachePages = 0) {
  Status status;
  FbRef<IXpbBuilder> dpb = NewBuilder(IXpbBuilder::DPB);
  if (!s.userName.empty()) dpb->insertString(&status, isc_dpb_user_name, s.userName.c_str());
  if (s.password) dpb->insertString(&status, isc_dpb_password, s.password->c_str());
  if (!s.roleName.empty()) dpb->insertString(&status, isc_dpb_sql_role_name, s.roleName.c_str());
  if (!s.serverCharSet.empty()) dpb->insertString(&status, isc_dpb_lc_ctype, s.serverCharSet.c_str());
  dpb->insertInt(&status, isc_dpb_sql_dialect, s.sqlDialect);
  // File names are UTF-8 whatever the process locale says.
  dpb->insertTag(&status, isc_dpb_utf8_filename);
  if (create) dpb->insertInt(&status, isc_dpb_page_size, 8192);
  if (s.forcedWrites) dpb->insertInt(&status, isc_dpb_force_write, *s.forcedWrites ? 1 : 0);
  // The embedded engine takes the cache size from its configuration only
  // (isc_dpb_num_buffers is ignored), and only when it opens the file first.
  if (cachePages != 0)
    dpb->insertString(&status, isc_dpb_config, ("DefaultDbCachePages = " + std::to_string(cachePages)).c_str());
  const unsigned char* buffer = dpb->getBuffer(&status);
  return SecretBytes(std::vector<unsigned char>(buffer, buffer + dpb->getBufferLength(&status)));
}

}  // namespace

Connection::Connection(ConnectionSettings settings) : settings_(std::move(settings)) {}

Connection::~Connection() {
  try {
    Close();
  } catch (...) {
  }
}

void Connection::SetDatabase(std::string database) { settings_.database = std::move(database); }

void Connection::Open() {
  if (attachment_) return;
  pageCache_ = ChoosePageCache(settings_.database, settings_.pageCache);
  const SecretBytes dpb = BuildDpb(settings_, false, pageCache_.pages);
  try {
    Status status;
    FbRef<IProvider> provider(Master()->getDispatcher());
    const OpeningWatch watch(settings_.database);  // an opening that takes long says what it waits for
    FbRef<IAttachment> opened(provider->attachDatabase(&status, settings_.database.c_str(), dpb.Size(), dpb.Data()));
    aborted_.store(false);
    ExchangeAttachment(std::move(opened));
  } catch (const FbException& e) {
    if (HasCode(e.getStatus(), isc_instance_conflict) || HasCode(e.getStatus(), isc_already_opened)) {
      // The code that says so, not the I/O error the engine puts first:
      // the front ends tell a held file (try again later) by it.
      const FbCodes held{HasCode(e.getStatus(), isc_already_opened) ? isc_already_opened : isc_instance_conflict,
                         CodesOf(e.getStatus()).sqlState};
      if (!IsEmbeddedDatabase(settings_.database))
        throw ConnectError("The server cannot open the database " + settings_.database +
                               ": a program on the server's machine has the file open without the server (embedded), "
                               "which admits no one else. Close that program, or have it reach the database through "
                               "the server too, and try again.",
                           held);
      throw ConnectError("The database " + settings_.database +
                             " is open in another program on this machine; a database opened without a server admits "
                             "one program at a time. Close the other program, or reach the database through a Firebird "
                             "server (host:path), and try again.",
                         held);
    }
    throw ConnectError("Cannot open the database " + settings_.database + ": " + FormatStatus(e.getStatus()),
                       CodesOf(e.getStatus()));
  }
}

void Connection::CreateDatabase(const std::string& database, const ConnectionSettings& settings) {
  const SecretBytes dpb = BuildDpb(settings, true);
  try {
    Status status;
    FbRef<IProvider> provider(Master()->getDispatcher());
    FbRef<IAttachment> attachment(provider->createDatabase(&status, database.c_str(), dpb.Size(), dpb.Data()));
    attachment.End([&](IAttachment* a) { a->detach(&status); });
  } catch (const FbException& e) {
    throw ConnectError("Cannot create the database " + database + ": " + FormatStatus(e.getStatus()),
                       CodesOf(e.getStatus()));
  }
}

void Connection::Close() {
  statements_.clear();
  if (inWork_)
    RollbackWork();  // unfinished work is never half kept
  else
    DropTransaction(true);
  FbRef<IAttachment> closing = ExchangeAttachment({});
  try {
    Status status;
    if (closing) closing.End([&](IAttachment* a) { a->detach(&status); });
  } catch (const FbException&) {
  }
}

FbRef<IAttachment> Connection::ExchangeAttachment(FbRef<IAttachment> next) {
  std::lock_guard lock(attachmentMutex_);
  std::swap(attachment_, next);
  return next;
}

void Connection::StartTransaction() {
  Status status;
  FbRef<IXpbBuilder> tpb = NewBuilder(IXpbBuilder::TPB);
  tpb->insertTag(&status, isc_tpb_write);
  if (EqualsNoCase(settings_.transIsolation, "RepeatableRead")) {
    tpb->insertTag(&status, isc_tpb_concurrency);
  } else {
    tpb->insertTag(&status, isc_tpb_read_committed);
    tpb->insertTag(&status, isc_tpb_rec_version);
  }
  tpb->insertTag(&status, settings_.waitOnLocks ? isc_tpb_wait : isc_tpb_nowait);
  // Inside a unit of work a lock wait gives up after a while, so the run
  // can say what it waits for and try the unit again from its start.
  if (settings_.waitOnLocks && inWork_ && lockWaitSeconds_ > 0)
    tpb->insertInt(&status, isc_tpb_lock_timeout, lockWaitSeconds_);
  transaction_.reset(attachment_->startTransaction(&status, tpb->getBufferLength(&status), tpb->getBuffer(&status)));
}

ITransaction* Connection::Transaction() {
  Open();
  if (!transaction_) {
    try {
      StartTransaction();
    } catch (const FbException& e) {
      Failed(e);
    }
  }
  return transaction_.get();
}

PreparedStatement& Connection::Prepare(std::string_view text) {
  auto it = statements_.find(text);
  if (it != statements_.end()) return *it->second;
  ITransaction* tra = Transaction();
  auto statement = std::make_unique<PreparedStatement>(attachment_.get(), tra, text, settings_.sqlDialect);
  ++stats_.prepares;
  if (statement->IsDdl()) {
    // Definitions change under prepared statements: let them go first.
    statements_.clear();
  }
  return *statements_.emplace(std::string(text), std::move(statement)).first->second;
}

// A failing statement names itself by its first line; the line is only
// cut out when something failed.
template <class Fn>
void Connection::InStatement(std::string_view text, Fn fn) {
  try {
    fn();
  } catch (DbError& e) {
    e.AddContext(StatementContext(text));
    throw;
  }
}

namespace {
std::int64_t Now() { return std::chrono::steady_clock::now().time_since_epoch().count(); }
}  // namespace

std::chrono::steady_clock::duration Connection::InEngineFor() const {
  return std::chrono::steady_clock::duration(Now() - statementStart_.load());
}

// Marks the engine call `fn` as running, so another thread may cancel it.
// A cancel sent for it that it did not meet is taken back at its end.
template <class Fn>
void Connection::Guarded(Fn fn) {
  {
    std::lock_guard lock(cancelMutex_);
    statementStart_.store(Now());
    busy_.store(true);
    statementSerial_.fetch_add(1);
  }
  auto end = [&] {
    std::lock_guard lock(cancelMutex_);
    busy_.store(false);
    return cancelledSerial_.load() == statementSerial_.load();
  };
  try {
    fn();
  } catch (const FbException& e) {
    if (end() && !HasCode(e.getStatus(), isc_cancelled)) TakeBackCancel();
    throw;
  } catch (...) {
    if (end()) TakeBackCancel();
    throw;
  }
  if (end()) TakeBackCancel();
}

void Connection::TakeBackCancel() noexcept {
  // The engine keeps a cancel that found nothing running for the next
  // call; switching cancels off and on again drops it.
  std::lock_guard lock(attachmentMutex_);
  try {
    Status status;
    if (IAttachment* attachment = attachment_.get()) {
      attachment->cancelOperation(&status, fb_cancel_disable);
      attachment->cancelOperation(&status, fb_cancel_enable);
    }
  } catch (const FbException&) {
  }
}

void Connection::Commit() {
  if (!transaction_) return;
  // No abort while the commit is on its way: its answer must come back.
  struct Committing {
    std::atomic<bool>& flag;
    explicit Committing(std::atomic<bool>& f) : flag(f) { flag.store(true); }
    ~Committing() { flag.store(false); }
  };
  try {
    const Committing committing(committing_);
    Status status;
    try {
      transaction_.End([&](ITransaction* t) { t->commit(&status); });
    } catch (const FbException& e) {
      // A cancel meant for a statement is never meant for a commit: the
      // transaction is still open, and the commit goes once more.
      if (!HasCode(e.getStatus(), isc_cancelled)) throw;
      transaction_.End([&](ITransaction* t) { t->commit(&status); });
    }
    ++stats_.commits;
  } catch (const FbException& e) {
    // A commit that fails leaves nothing half done: roll back explicitly.
    DropTransaction(false);
    Failed(e);
  }
}

void Connection::StatementDone(bool changedDefinitions) {
  // A change of definitions is committed for good at once and forgets the
  // prepared statements; outside a unit of work every statement is.
  if (changedDefinitions) statements_.clear();
  if (holdDefinitions_) return;
  if (changedDefinitions || !inWork_) Commit();
}

void Connection::EndStatementTransaction() {
  // A statement outside a unit of work that failed keeps nothing open.
  if (!inWork_) DropTransaction(false);
}

void Connection::DropTransaction(bool commit) noexcept {
  if (!transaction_) return;
  try {
    Status status;
    transaction_.End([&](ITransaction* t) { commit ? t->commit(&status) : t->rollback(&status); });
  } catch (const FbException&) {
    transaction_.reset();  // the engine ends it with the attachment
  }
}

// Runs `once` until it stands: again after a cancel that was meant for an
// earlier statement, and, for a single statement outside a unit of work
// (`conflictMayRetry`), after an update conflict, since it commits on its
// own and can simply run again.
template <class Fn, class Pred>
void Connection::WithRetries(Fn once, Pred conflictMayRetry) {
  for (int attempt = 1;; ++attempt) {
    const std::uint64_t cancelledBefore = cancelledSerial_.load();
    try {
      once();
      return;
    } catch (const FbException& e) {
      if (!inWork_ && conflictMayRetry() && attempt < kConflictAttempts && IsUpdateConflict(e.getStatus())) continue;
      if (attempt == 1 && HasCode(e.getStatus(), isc_cancelled) && cancelledSerial_.load() == cancelledBefore) continue;
      Failed(e);
    } catch (...) {
      EndStatementTransaction();
      throw;
    }
  }
}

void Connection::Execute(std::string_view text, const Params& params) {
  if (savepointDue_) {
    savepointDue_ = false;
    try {
      Execute(kSavepointText, {});
    } catch (...) {
      savepointDue_ = true;  // not taken: the way back undoes nothing
      throw;
    }
  }
  bool ddl = false;
  InStatement(text, [&] {
    WithRetries(
        [&] {
          ITransaction* tra = Transaction();
          PreparedStatement& statement = Prepare(text);
          ddl = statement.IsDdl();
          ++stats_.writes;
          try {
            Guarded([&] { statement.Execute(tra, params); });
          } catch (const FbException&) {
            if (ddl) statements_.clear();
            throw;
          }
        },
        [&] { return !ddl; });
    StatementDone(ddl);
  });
}

void Connection::Failed(const FbException& e) {
  const IStatus* status = e.getStatus();
  if (CategoryOf(status) == ErrorCategory::ConnectionLost) {
    Abandon();
    ThrowDbError(status);
  }
  EndStatementTransaction();
  // A row lock wait that runs out reports itself as a deadlock, not as a
  // lock timeout: tell it by the time the statement spent.
  // The engine counts the wait in whole seconds and may give up most of a
  // second early, while a conflict comes back at once: half the wait tells
  // them apart.
  const bool waitedOut =
      HasCode(status, isc_lock_timeout) || (inWork_ && lockWaitSeconds_ > 0 && HasCode(status, isc_deadlock) &&
                                            InEngineFor() >= std::chrono::milliseconds(lockWaitSeconds_ * 500));
  ThrowDbError(status, waitedOut);
}

void Connection::Abandon() {
  // The attachment is gone: let go of everything without talking to it.
  statements_.clear();
  transaction_.reset();
  ExchangeAttachment({}).reset();
  EndUnit();
}

void Connection::Reconnect() {
  Abandon();
  Open();
}

void Connection::Query(std::string_view text, const Params& params,
                       const std::function<void(const std::vector<std::string>&)>& onColumns,
                       const std::function<void(std::vector<Value>&&)>& onRow, std::size_t maxRows) {
  InStatement(text, [&] {
    WithRetries(
        [&] {
          ITransaction* tra = Transaction();
          PreparedStatement& statement = Prepare(text);
          ++stats_.reads;
          onColumns(statement.ColumnNames());
          std::size_t rows = 0;
          bool whole = true;
          Guarded([&] { whole = statement.Query(attachment_.get(), tra, params, onRow, maxRows, fetchStop_, rows); });
          stats_.rowsFetched += rows;
          if (!whole) throw CancelledError("The query was stopped between its rows");
        },
        [] { return false; });
    if (!inWork_) Commit();
  });
}

void Connection::EndUnit() noexcept {
  inWork_ = false;
  savepointDue_ = false;
  savepointPassed_ = false;
  lockWaitSeconds_ = 0;
}

void Connection::BeginWork(int lockWaitSeconds) {
  Commit();  // nothing of before belongs to the work
  EndUnit();
  inWork_ = true;
  lockWaitSeconds_ = lockWaitSeconds;
}

void Connection::CommitWork() {
  EndUnit();
  Commit();
}

void Connection::RollbackWork() noexcept {
  EndUnit();
  EndStatementTransaction();
}

void Connection::Savepoint() {
  savepointDue_ = true;
  savepointPassed_ = false;
}

void Connection::ExecuteLastOfUnit(std::string_view text, const Params& params) {
  const bool due = savepointDue_;
  savepointDue_ = false;
  try {
    Execute(text, params);
  } catch (...) {
    savepointDue_ = due && inWork_;
    throw;
  }
  savepointPassed_ = due;
}

void Connection::RollbackToSavepoint() {
  if (savepointPassed_)
    throw std::logic_error("RollbackToSavepoint after the unit's last write stood without its savepoint");
  if (savepointDue_) {  // nothing was written since it was asked for
    savepointDue_ = false;
    return;
  }
  Execute("ROLLBACK TO SAVEPOINT AVGCOST_UNIT", {});
}

void Connection::ExecuteDefinitions(const std::vector<std::string>& texts) {
  if (inWork_) throw std::logic_error("ExecuteDefinitions inside a unit of work");
  Commit();  // nothing of before belongs to them
  struct Hold {
    bool& flag;
    explicit Hold(bool& f) : flag(f) { flag = true; }
    ~Hold() { flag = false; }
  };
  {
    const Hold hold(holdDefinitions_);
    try {
      for (const std::string& text : texts) {
        FaultPoint("before " + DefinitionHead(text));
        Execute(text, {});
      }
    } catch (...) {
      DropTransaction(false);  // none of them stands
      throw;
    }
  }
  if (!texts.empty()) FaultPoint("commit after " + DefinitionHead(texts.front()));
  Commit();
}

void Connection::Checkpoint() { Commit(); }

Connection::CancelShield::CancelShield(Connection& connection) : connection_(connection) {
  std::lock_guard lock(connection_.cancelMutex_);
  ++connection_.shields_;
}

Connection::CancelShield::~CancelShield() {
  std::lock_guard lock(connection_.cancelMutex_);
  --connection_.shields_;
}

bool Connection::CancelRunningStatement(std::chrono::milliseconds minAge) {
  // Only a statement that is in the engine now, and has been for a while:
  // a cancel with nothing running would hit whichever call comes next (a
  // commit, say), and one that meets the end of a short statement can
  // leave a server's protocol waiting.
  std::lock_guard statementLock(cancelMutex_);
  const std::uint64_t serial = statementSerial_.load();
  if (shields_ > 0 || !busy_.load() || InEngineFor() < minAge || cancelledSerial_.load() == serial) return false;
  cancelledSerial_.store(serial);
  std::lock_guard lock(attachmentMutex_);
  try {
    Status status;
    if (IAttachment* attachment = attachment_.get()) attachment->cancelOperation(&status, fb_cancel_raise);
  } catch (const FbException&) {
  }
  return true;
}

bool Connection::AbortAttachment(std::chrono::milliseconds minAge) {
  std::lock_guard statementLock(cancelMutex_);
  std::lock_guard lock(attachmentMutex_);
  if (shields_ > 0 || !attachment_ || !busy_.load() || committing_.load() || InEngineFor() < minAge) return false;
  aborted_.store(true);
  try {
    Status status;
    attachment_->cancelOperation(&status, fb_cancel_abort);
  } catch (const FbException&) {
  }
  return true;
}

}  // namespace avgcost
