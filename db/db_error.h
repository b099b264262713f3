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

}  // namespace avgcost
