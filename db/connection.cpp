#include "db/connection.h"

#include <chrono>

#include <firebird/Interface.h>
#include <ibase.h>

#include <cmath>
#include <cstring>

#include "db/db_error.h"
#include "db/fb_status.h"
#include "db/named_parameters.h"
#include "settings/big5.h"

namespace avgcost {

using namespace Firebird;

namespace {

const double kPowersOfTen[] = {1e0, 1e1, 1e2, 1e3, 1e4, 1e5, 1e6, 1e7, 1e8, 1e9,
                               1e10, 1e11, 1e12, 1e13, 1e14, 1e15, 1e16, 1e17, 1e18};

double Scaled(std::int64_t v, int scale) {
  if (scale == 0) return static_cast<double>(v);
  if (scale < 0 && -scale <= 18) return static_cast<double>(v) / kPowersOfTen[-scale];
  return static_cast<double>(v) * std::pow(10.0, scale);
}

// A value of a message buffer, which need not be aligned for T.
template <class T>
T Load(const unsigned char* p) {
  T v;
  std::memcpy(&v, p, sizeof v);
  return v;
}

// The decoded shape of a result row.
struct Column {
  std::string name;
  unsigned type = 0;
  int scale = 0;
  unsigned length = 0;
  unsigned offset = 0;
  unsigned nullOffset = 0;
};

}  // namespace

// A statement prepared once and kept while its text stays the same.
class PreparedStatement {
 public:
  PreparedStatement(IAttachment* attachment, ITransaction* tra, const std::string& text, int dialect) {
    PositionalText positional = ToPositional(text);
    names_ = std::move(positional.names);
    Status status;
    statement_ = attachment->prepare(&status, tra, 0, positional.text.c_str(), dialect,
                                     IStatement::PREPARE_PREFETCH_METADATA);
    type_ = statement_->getType(&status);
    output_ = statement_->getOutputMetadata(&status);
    unsigned count = output_->getCount(&status);
    columns_.resize(count);
    for (unsigned i = 0; i < count; ++i) {
      Column& c = columns_[i];
      c.name = output_->getAlias(&status, i);
      if (c.name.empty()) c.name = output_->getField(&status, i);
      c.type = output_->getType(&status, i) & ~1u;
      c.scale = output_->getScale(&status, i);
      c.length = output_->getLength(&status, i);
      c.offset = output_->getOffset(&status, i);
      c.nullOffset = output_->getNullOffset(&status, i);
    }
    outBuffer_.resize(output_->getMessageLength(&status));
  }

  ~PreparedStatement() {
    try {
      Status status;
      if (input_) input_->release();
      if (output_) output_->release();
      if (statement_) statement_->free(&status);
    } catch (...) {
      if (statement_) statement_->release();
    }
  }

  bool IsDdl() const { return type_ == isc_info_sql_stmt_ddl; }
  bool IsSelect() const { return type_ == isc_info_sql_stmt_select; }

  std::vector<std::string> ColumnNames() const {
    std::vector<std::string> names;
    for (const auto& c : columns_) names.push_back(c.name);
    return names;
  }

  void Execute(ITransaction* tra, const Params& params) {
    Bind(params);
    Status status;
    if (IsSelect()) {
      IResultSet* cursor = statement_->openCursor(&status, tra, input_, inBuffer_.data(), output_, 0);
      cursor->close(&status);
      return;
    }
    statement_->execute(&status, tra, input_, inBuffer_.data(), output_->getCount(&status) ? output_ : nullptr,
                        outBuffer_.data());
  }

  std::size_t Query(IAttachment* attachment, ITransaction* tra, const Params& params,
                    const std::function<void(std::vector<Value>&&)>& onRow, std::size_t maxRows) {
    Bind(params);
    Status status;
    IResultSet* cursor = statement_->openCursor(&status, tra, input_, inBuffer_.data(), output_, 0);
    std::size_t rows = 0;
    try {
      while ((maxRows == 0 || rows < maxRows) && cursor->fetchNext(&status, outBuffer_.data()) == IStatus::RESULT_OK) {
        onRow(DecodeRow(attachment, tra));
        ++rows;
      }
      cursor->close(&status);
    } catch (...) {
      cursor->release();
      throw;
    }
    return rows;
  }

 private:
  // Builds the input message from the named values: text as raw bytes
  // (character set NONE), costs as doubles.
  void Bind(const Params& params) {
    if (names_.empty()) return;
    std::vector<const ParamValue*> values(names_.size());
    std::string signature;
    for (std::size_t i = 0; i < names_.size(); ++i) {
      for (const auto& p : params)
        if (EqualsNoCase(p.name, names_[i])) values[i] = &p.value;
      if (!values[i]) throw DbError("No value given for the parameter :" + names_[i]);
      if (auto* s = std::get_if<std::string>(values[i])) {
        if (s->size() > 32765) throw DbError("The value of :" + names_[i] + " is too long", ErrorCategory::Data);
        // Round lengths up so the message layout is reused across values.
        signature += 'T' + std::to_string(((s->size() + 31) / 32) * 32) + ',';
      } else {
        // No column holds an infinity or a NaN: a cost that overflowed is
        // refused here rather than stored.
        if (!std::isfinite(std::get<double>(*values[i])))
          throw DbError("The value of :" + names_[i] + " is not a finite number; nothing was written",
                        ErrorCategory::Data);
        signature += "D,";
      }
    }
    Status status;
    if (signature != signature_) {
      IMetadataBuilder* builder = Master()->getMetadataBuilder(&status, static_cast<unsigned>(names_.size()));
      try {
        for (unsigned i = 0; i < names_.size(); ++i) {
          if (auto* s = std::get_if<std::string>(values[i])) {
            builder->setType(&status, i, SQL_VARYING + 1);
            builder->setLength(&status, i, static_cast<unsigned>(((s->size() + 31) / 32) * 32));
            builder->setCharSet(&status, i, 0);
          } else {
            builder->setType(&status, i, SQL_DOUBLE + 1);
            builder->setLength(&status, i, sizeof(double));
          }
        }
        IMessageMetadata* meta = builder->getMetadata(&status);
        builder->release();
        if (input_) input_->release();
        input_ = meta;
      } catch (...) {
        builder->release();
        throw;
      }
      signature_ = signature;
      inBuffer_.assign(input_->getMessageLength(&status), 0);
      offsets_.clear();
      for (unsigned i = 0; i < names_.size(); ++i)
        offsets_.emplace_back(input_->getOffset(&status, i), input_->getNullOffset(&status, i));
    }
    for (std::size_t i = 0; i < names_.size(); ++i) {
      auto [offset, nullOffset] = offsets_[i];
      *reinterpret_cast<short*>(&inBuffer_[nullOffset]) = 0;
      if (auto* s = std::get_if<std::string>(values[i])) {
        *reinterpret_cast<unsigned short*>(&inBuffer_[offset]) = static_cast<unsigned short>(s->size());
        std::memcpy(&inBuffer_[offset + sizeof(unsigned short)], s->data(), s->size());
      } else {
        double d = std::get<double>(*values[i]);
        std::memcpy(&inBuffer_[offset], &d, sizeof d);
      }
    }
  }

  std::vector<Value> DecodeRow(IAttachment* attachment, ITransaction* tra) {
    std::vector<Value> row;
    row.reserve(columns_.size());
    const unsigned char* buf = outBuffer_.data();
    for (const Column& c : columns_) {
      if (*reinterpret_cast<const short*>(buf + c.nullOffset) != 0) {
        row.push_back(Value::Null());
        continue;
      }
      const unsigned char* p = buf + c.offset;
      switch (c.type) {
        case SQL_TEXT:
          row.push_back(Value::FromText(std::string(reinterpret_cast<const char*>(p), c.length)));
          break;
        case SQL_VARYING: {
          const auto len = Load<unsigned short>(p);
          row.push_back(Value::FromText(std::string(reinterpret_cast<const char*>(p) + 2, len)));
          break;
        }
        case SQL_SHORT:
          row.push_back(Value::FromNumber(Scaled(Load<std::int16_t>(p), c.scale)));
          break;
        case SQL_LONG:
          row.push_back(Value::FromNumber(Scaled(Load<std::int32_t>(p), c.scale)));
          break;
        case SQL_INT64:
          row.push_back(Value::FromNumber(Scaled(Load<std::int64_t>(p), c.scale)));
          break;
        case SQL_FLOAT:
          row.push_back(Value::FromNumber(Load<float>(p)));
          break;
        case SQL_DOUBLE:
        case SQL_D_FLOAT:
          row.push_back(Value::FromNumber(Load<double>(p)));
          break;
        case SQL_BOOLEAN:
          row.push_back(Value::FromNumber(*p ? 1 : 0));
          break;
        case SQL_TYPE_DATE: {
          unsigned y, m, d;
          Master()->getUtilInterface()->decodeDate(*reinterpret_cast<const ISC_DATE*>(p), &y, &m, &d);
          char text[16];
          std::snprintf(text, sizeof text, "%04u/%02u/%02u", y, m, d);
          row.push_back(Value::FromText(text));
          break;
        }
        case SQL_TIMESTAMP: {
          unsigned y, m, d, hh, mm, ss, frac;
          auto* ts = reinterpret_cast<const ISC_TIMESTAMP*>(p);
          Master()->getUtilInterface()->decodeDate(ts->timestamp_date, &y, &m, &d);
          Master()->getUtilInterface()->decodeTime(ts->timestamp_time, &hh, &mm, &ss, &frac);
          char text[32];
          std::snprintf(text, sizeof text, "%04u/%02u/%02u %02u:%02u:%02u", y, m, d, hh, mm, ss);
          row.push_back(Value::FromText(text));
          break;
        }
        case SQL_TYPE_TIME: {
          unsigned hh, mm, ss, frac;
          Master()->getUtilInterface()->decodeTime(*reinterpret_cast<const ISC_TIME*>(p), &hh, &mm, &ss, &frac);
          char text[16];
          std::snprintf(text, sizeof text, "%02u:%02u:%02u", hh, mm, ss);
          row.push_back(Value::FromText(text));
          break;
        }
        case SQL_BLOB:
          row.push_back(Value::FromText(ReadBlob(attachment, tra, *reinterpret_cast<const ISC_QUAD*>(p))));
          break;
        default:
          throw DbError("Column " + c.name + " has a type this program cannot read", ErrorCategory::Definition);
      }
    }
    return row;
  }

  static std::string ReadBlob(IAttachment* attachment, ITransaction* tra, ISC_QUAD id) {
    Status status;
    IBlob* blob = attachment->openBlob(&status, tra, &id, 0, nullptr);
    std::string text;
    try {
      char segment[16384];
      unsigned got = 0;
      for (;;) {
        int rc = blob->getSegment(&status, sizeof segment, segment, &got);
        if (rc == IStatus::RESULT_OK || rc == IStatus::RESULT_SEGMENT) {
          text.append(segment, got);
          continue;
        }
        break;
      }
      blob->close(&status);
    } catch (...) {
      blob->release();
      throw;
    }
    return text;
  }

  IStatement* statement_ = nullptr;
  unsigned type_ = 0;
  std::vector<std::string> names_;
  IMessageMetadata* output_ = nullptr;
  std::vector<Column> columns_;
  std::vector<unsigned char> outBuffer_;
  IMessageMetadata* input_ = nullptr;
  std::string signature_;
  std::vector<unsigned char> inBuffer_;
  std::vector<std::pair<unsigned, unsigned>> offsets_;
};

namespace {

std::vector<unsigned char> BuildDpb(const ConnectionSettings& s, bool create) {
  Status status;
  IXpbBuilder* dpb = Master()->getUtilInterface()->getXpbBuilder(&status, IXpbBuilder::DPB, nullptr, 0);
  try {
    if (!s.userName.empty()) dpb->insertString(&status, isc_dpb_user_name, s.userName.c_str());
    if (s.password) dpb->insertString(&status, isc_dpb_password, s.password->c_str());
    if (!s.roleName.empty()) dpb->insertString(&status, isc_dpb_sql_role_name, s.roleName.c_str());
    if (!s.serverCharSet.empty()) dpb->insertString(&status, isc_dpb_lc_ctype, s.serverCharSet.c_str());
    dpb->insertInt(&status, isc_dpb_sql_dialect, s.sqlDialect);
    // File names are UTF-8 whatever the process locale says.
    dpb->insertTag(&status, isc_dpb_utf8_filename);
    if (create) dpb->insertInt(&status, isc_dpb_page_size, 8192);
    const unsigned char* buffer = dpb->getBuffer(&status);
    std::vector<unsigned char> bytes(buffer, buffer + dpb->getBufferLength(&status));
    dpb->dispose();
    return bytes;
  } catch (...) {
    dpb->dispose();
    throw;
  }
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
  auto dpb = BuildDpb(settings_, false);
  try {
    Status status;
    IProvider* provider = Master()->getDispatcher();
    try {
      attachment_ = provider->attachDatabase(&status, settings_.database.c_str(), static_cast<unsigned>(dpb.size()),
                                             dpb.data());
    } catch (...) {
      provider->release();
      throw;
    }
    provider->release();
  } catch (const FbException& e) {
    std::memset(dpb.data(), 0, dpb.size());
    if (HasCode(e.getStatus(), isc_instance_conflict) || HasCode(e.getStatus(), isc_already_opened)) {
      if (!IsEmbeddedDatabase(settings_.database))
        throw ConnectError("The server cannot open the database " + settings_.database +
                           ": a program on the server's machine has the file open without the server (embedded), "
                           "which admits no one else. Close that program, or have it reach the database through "
                           "the server too, and try again.");
      throw ConnectError("The database " + settings_.database +
                         " is open in another program on this machine; a database opened without a server admits "
                         "one program at a time. Close the other program, or reach the database through a Firebird "
                         "server (host:path), and try again.");
    }
    throw ConnectError("Cannot open the database " + settings_.database + ": " + FormatStatus(e.getStatus()),
                       CodesOf(e.getStatus()));
  }
  std::memset(dpb.data(), 0, dpb.size());  // it held the password
}

void Connection::CreateDatabase(const std::string& database, const ConnectionSettings& settings) {
  auto dpb = BuildDpb(settings, true);
  try {
    Status status;
    IProvider* provider = Master()->getDispatcher();
    IAttachment* attachment = nullptr;
    try {
      attachment = provider->createDatabase(&status, database.c_str(), static_cast<unsigned>(dpb.size()), dpb.data());
    } catch (...) {
      provider->release();
      throw;
    }
    provider->release();
    attachment->detach(&status);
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
  if (attachment_) {
    try {
      Status status;
      attachment_->detach(&status);
    } catch (const FbException&) {
      attachment_->release();
    }
    attachment_ = nullptr;
  }
}

void Connection::StartTransaction() {
  Status status;
  IXpbBuilder* tpb = Master()->getUtilInterface()->getXpbBuilder(&status, IXpbBuilder::TPB, nullptr, 0);
  try {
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
    transaction_ = attachment_->startTransaction(&status, tpb->getBufferLength(&status), tpb->getBuffer(&status));
    tpb->dispose();
  } catch (...) {
    tpb->dispose();
    throw;
  }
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
  return transaction_;
}

PreparedStatement& Connection::Prepare(const std::string& text) {
  auto it = statements_.find(text);
  if (it != statements_.end()) return *it->second;
  ITransaction* tra = Transaction();
  auto statement = std::make_unique<PreparedStatement>(attachment_, tra, text, settings_.sqlDialect);
  ++stats_.prepares;
  if (statement->IsDdl()) {
    // Definitions change under prepared statements: let them go first.
    statements_.clear();
  }
  return *statements_.emplace(text, std::move(statement)).first->second;
}

namespace {
// When the statement of this thread went into the engine.
thread_local std::chrono::steady_clock::time_point t_statementStart;
}  // namespace

// Marks the engine call `fn` as running, so another thread may cancel it.
template <class Fn>
void Connection::Guarded(Fn fn) {
  statementSerial_.fetch_add(1);
  t_statementStart = std::chrono::steady_clock::now();
  busy_.store(true);
  try {
    fn();
  } catch (...) {
    busy_.store(false);
    throw;
  }
  busy_.store(false);
}

void Connection::Commit() {
  if (!transaction_) return;
  try {
    Status status;
    transaction_->commit(&status);
    transaction_ = nullptr;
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
    if (commit)
      transaction_->commit(&status);
    else
      transaction_->rollback(&status);
  } catch (const FbException&) {
    transaction_->release();  // the engine ends it with the attachment
  }
  transaction_ = nullptr;
}

void Connection::Execute(const std::string& text, const Params& params) {
  bool ddl = false;
  for (int attempt = 1;; ++attempt) {
    const std::uint64_t cancelledBefore = cancelledSerial_.load();
    try {
      ITransaction* tra = Transaction();
      PreparedStatement& statement = Prepare(text);
      ddl = statement.IsDdl();
      ++stats_.writes;
      Guarded([&] { statement.Execute(tra, params); });
      break;
    } catch (const FbException& e) {
      if (ddl) statements_.clear();
      // A single statement that commits on its own can simply run again.
      if (!inWork_ && !ddl && attempt < kConflictAttempts && IsUpdateConflict(e.getStatus())) continue;
      // A cancel meant for an earlier statement is not this one's.
      if (attempt == 1 && HasCode(e.getStatus(), isc_cancelled) && cancelledSerial_.load() == cancelledBefore)
        continue;
      Failed(e);
    } catch (...) {
      EndStatementTransaction();
      throw;
    }
  }
  StatementDone(ddl);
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
  const bool waitedOut =
      HasCode(status, isc_lock_timeout) ||
      (inWork_ && lockWaitSeconds_ > 0 && HasCode(status, isc_deadlock) &&
       std::chrono::steady_clock::now() - t_statementStart >=
           std::chrono::seconds(lockWaitSeconds_) - std::chrono::milliseconds(500));
  ThrowDbError(status, waitedOut);
}

void Connection::Abandon() {
  // The attachment is gone: let go of everything without talking to it.
  statements_.clear();
  if (transaction_) transaction_->release();
  transaction_ = nullptr;
  if (attachment_) attachment_->release();
  attachment_ = nullptr;
  inWork_ = false;
}

void Connection::Reconnect() {
  Abandon();
  Open();
}

void Connection::Query(const std::string& text, const Params& params,
                       const std::function<void(const std::vector<std::string>&)>& onColumns,
                       const std::function<void(std::vector<Value>&&)>& onRow, std::size_t maxRows) {
  for (int attempt = 1;; ++attempt) {
    const std::uint64_t cancelledBefore = cancelledSerial_.load();
    try {
      ITransaction* tra = Transaction();
      PreparedStatement& statement = Prepare(text);
      ++stats_.reads;
      onColumns(statement.ColumnNames());
      Guarded([&] { stats_.rowsFetched += statement.Query(attachment_, tra, params, onRow, maxRows); });
      break;
    } catch (const FbException& e) {
      if (attempt == 1 && HasCode(e.getStatus(), isc_cancelled) && cancelledSerial_.load() == cancelledBefore)
        continue;
      Failed(e);
    } catch (...) {
      EndStatementTransaction();
      throw;
    }
  }
  if (!inWork_) Commit();
}

void Connection::BeginWork(int lockWaitSeconds) {
  Commit();  // nothing of before belongs to the work
  inWork_ = true;
  lockWaitSeconds_ = lockWaitSeconds;
}

void Connection::CommitWork() {
  inWork_ = false;
  lockWaitSeconds_ = 0;
  Commit();
}

void Connection::RollbackWork() noexcept {
  inWork_ = false;
  lockWaitSeconds_ = 0;
  EndStatementTransaction();
}

void Connection::Savepoint() { Execute("SAVEPOINT AVGCOST_UNIT", {}); }

void Connection::RollbackToSavepoint() { Execute("ROLLBACK TO SAVEPOINT AVGCOST_UNIT", {}); }

void Connection::Checkpoint() { Commit(); }

void Connection::CancelRunningStatement() {
  // Only a statement that is in the engine now: a cancel with nothing
  // running would hit whichever statement comes next.
  if (!busy_.load()) return;
  cancelledSerial_.store(statementSerial_.load());
  try {
    Status status;
    if (IAttachment* attachment = attachment_) attachment->cancelOperation(&status, fb_cancel_raise);
  } catch (const FbException&) {
  }
}

}  // namespace avgcost
