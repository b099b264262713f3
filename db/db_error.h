#pragma once
// The one error of the database layer. It carries what the database said
// (its text, the Firebird gds code and SQLSTATE), a category the run acts
// on, and the context each layer adds on the way up: the statement, then
// the step of the run.
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace avgcost {

enum class ErrorCategory {
  ConnectionLost,  // the attachment went away in the middle of the work
  LockConflict,    // a row another transaction holds or changed
  Constraint,      // a key, a foreign key, a check or a not-null refused the row
  Data,            // a value the column or the statement cannot take
  Definition,      // a table, column or statement text the database does not know
  Cancelled,       // the statement was cancelled on request
  Connect,         // the database could not be reached or refused the attachment
  Other,           // anything else, a trigger's exception included
};

// A lower-case name of the category, for messages and tests.
std::string_view CategoryName(ErrorCategory category);

// What the Firebird client said about an error: the first gds code of the
// status and its SQLSTATE. Both are empty for an error of this program.
struct FbCodes {
  long gds = 0;
  std::string sqlState;
};

class DbError : public std::runtime_error {
 public:
  explicit DbError(const std::string& message, ErrorCategory category = ErrorCategory::Other, FbCodes codes = {});

  // The contexts, outermost first, then the message and the codes:
  // "reading the product master: SELECT ...: <message> (gds N, SQLSTATE
  // S)". A refusal at a write step leads with the step and the reason,
  // the rest after kCauseDetails: "updating the product master was
  // refused: <reason> | UPDATE PRODUCT ...: <message> (gds N, SQLSTATE S)".
  // UTF-8; never holds a password.
  const char* what() const noexcept override { return full_.c_str(); }
  // The message alone, without context or codes.
  std::string_view Message() const { return std::runtime_error::what(); }
  // What the operator reads first of the message: of a trigger's
  // exception its own text, without where it was raised.
  std::string_view Reason() const { return reason_.empty() ? Message() : std::string_view(reason_); }
  void SetReason(std::string reason);
  ErrorCategory Category() const { return category_; }
  long GdsCode() const { return codes_.gds; }
  const std::string& SqlState() const { return codes_.sqlState; }
  // Innermost first, as the layers added them.
  const std::vector<std::string>& Contexts() const { return contexts_; }

  // Each layer names what it was doing when the error passed through it.
  void AddContext(std::string context);
  // A step of a product's writes: a refusal there is said as the step's.
  void AddStep(std::string step);
  // The write step that was refused; empty for any other error.
  std::string_view RefusedStep() const;
  // The database is set read-only (gfix -mode read_only): no write can pass.
  bool ReadOnlyDatabase() const;

 private:
  void Compose();

  ErrorCategory category_;
  FbCodes codes_;
  std::vector<std::string> contexts_;
  std::size_t step_ = 0;  // 1 + the step's place in contexts_; 0: none
  std::string reason_;
  std::string full_;
};

// What a run says on a database set read-only, whatever it tried to write.
std::string ReadOnlyDatabaseText(const std::string& database);

// Between a refusal's lead (step and reason) and its details (statement,
// the database's whole message, codes).
inline constexpr std::string_view kCauseDetails = " | ";

// A refused write's cause taken apart, for a front end to say in its own
// words: "<step> was refused: <reason>[ | <details>]".
struct RefusedCause {
  std::string_view step;
  std::string_view reason;
  std::optional<std::string_view> details;
};
// Empty when `cause` is not a refusal of one of `steps`.
template <class Steps>
std::optional<RefusedCause> SplitRefusedCause(std::string_view cause, const Steps& steps) {
  constexpr std::string_view kRefused = " was refused: ";
  for (const auto& entry : steps) {
    const std::string_view step = entry.first;
    if (!cause.starts_with(step) || cause.substr(step.size()).substr(0, kRefused.size()) != kRefused) continue;
    const std::string_view rest = cause.substr(step.size() + kRefused.size());
    const std::size_t at = rest.find(kCauseDetails);
    if (at == std::string_view::npos) return RefusedCause{step, rest, std::nullopt};
    return RefusedCause{step, rest.substr(0, at), rest.substr(at + kCauseDetails.size())};
  }
  return std::nullopt;
}

// The category-specific faces of the one error, caught by type.

// The database could not be reached or refused the attachment.
class ConnectError : public DbError {
 public:
  explicit ConnectError(const std::string& message, FbCodes codes = {})
      : DbError(message, ErrorCategory::Connect, std::move(codes)) {}
  // Another program holds the database file open (an embedded attachment
  // admits no one else): it is free once that program ends, so waiting
  // may cure it.
  bool HeldByAnotherProgram() const;
};

// The attachment was lost in the middle of the work (network, server
// shutdown, an administrator ending it). The next statement opens a new one.
class ConnectionLostError : public DbError {
 public:
  explicit ConnectionLostError(const std::string& message, FbCodes codes = {})
      : DbError(message, ErrorCategory::ConnectionLost, std::move(codes)) {}
};

// Another transaction holds or changed a row this statement needs: an
// update conflict, a deadlock, or a lock wait that ran out of time. The
// statement changed nothing; the work can be tried again.
class LockConflictError : public DbError {
 public:
  LockConflictError(const std::string& message, bool timedOut, FbCodes codes = {})
      : DbError(message, ErrorCategory::LockConflict, std::move(codes)), timedOut_(timedOut) {}
  // The statement waited for the row until the lock timeout.
  bool TimedOut() const { return timedOut_; }

 private:
  bool timedOut_;
};

// Whether a bundle of writes that failed as a whole is worth sending again
// part by part, to find the part that fails: not after a cancel, a lost
// connection or a row lock waited out, which each part would meet again.
inline bool WorthResendingInParts(const DbError& e) {
  if (e.Category() == ErrorCategory::Cancelled || e.Category() == ErrorCategory::ConnectionLost) return false;
  const auto* lock = dynamic_cast<const LockConflictError*>(&e);
  return !lock || !lock->TimedOut();
}

// The running statement was cancelled on request (a stop).
class CancelledError : public DbError {
 public:
  explicit CancelledError(const std::string& message, FbCodes codes = {})
      : DbError(message, ErrorCategory::Cancelled, std::move(codes)) {}
};

// Runs `work`; a database error leaving it names `context` as the step it
// failed in.
template <class Work>
decltype(auto) InContext(std::string_view context, Work&& work) {
  try {
    return work();
  } catch (DbError& e) {
    e.AddContext(std::string(context));
    throw;
  }
}

// Runs `work`, one write step of a product; a database error leaving it
// is said as that step's refusal (see DbError::what).
template <class Work>
decltype(auto) InWriteStep(std::string_view step, Work&& work) {
  try {
    return work();
  } catch (DbError& e) {
    e.AddStep(std::string(step));
    throw;
  }
}

// The statement as a context: its first line that is not blank, cut short
// when long, and cut before a password it may set.
std::string StatementContext(std::string_view text);

}  // namespace avgcost
