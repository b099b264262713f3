#pragma once
#include <stdexcept>
#include <string>

namespace avgcost {

// An error of the database layer. what() is the text a person sees (UTF-8);
// it never holds a password.
class DbError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// The database could not be reached or refused the attachment.
class ConnectError : public DbError {
 public:
  using DbError::DbError;
};

// The attachment was lost in the middle of the work (network, server
// shutdown, an administrator ending it). The next statement opens a new one.
class ConnectionLostError : public DbError {
 public:
  using DbError::DbError;
};

// Another transaction holds or changed a row this statement needs: an
// update conflict, a deadlock, or a lock wait that ran out of time. The
// statement changed nothing; the work can be tried again.
class LockConflictError : public DbError {
 public:
  LockConflictError(const std::string& message, bool timedOut) : DbError(message), timedOut_(timedOut) {}
  // The statement waited for the row until the lock timeout.
  bool TimedOut() const { return timedOut_; }

 private:
  bool timedOut_;
};

// The running statement was cancelled on request (a stop).
class CancelledError : public DbError {
 public:
  using DbError::DbError;
};

}  // namespace avgcost
