#pragma once
// The Firebird status vector: the status object every call takes, and the
// translation of a failed call into the database layer's error.
#include <firebird/Interface.h>

#include <string>
#include <vector>

#include "db/db_error.h"

namespace avgcost {

Firebird::IMaster* Master();

// A status wrapper that throws FbException and frees itself.
class Status : public Firebird::ThrowStatusWrapper {
 public:
  Status() : ThrowStatusWrapper(Master()->getStatus()) {}
  ~Status() override { dispose(); }
  Status(const Status&) = delete;
  Status& operator=(const Status&) = delete;
};

// The status as one readable line; stored values it quotes (Big5) are
// shown as UTF-8.
std::string FormatStatus(const Firebird::IStatus* status);
// The same, clause by clause, as the engine words them one after another.
std::vector<std::string> StatusClauses(const Firebird::IStatus* status);
// What the operator reads first: the clauses without the places in the
// store's code; of a trigger's exception, only the text it gives.
std::string ReasonOf(const Firebird::IStatus* status);
bool HasCode(const Firebird::IStatus* status, ISC_STATUS code);
// The status's first gds code and its SQLSTATE.
FbCodes CodesOf(const Firebird::IStatus* status);
ErrorCategory CategoryOf(const Firebird::IStatus* status);

// Another transaction changed or holds the row this statement needs.
bool IsUpdateConflict(const Firebird::IStatus* status);

// Throws the error of a failed call, as the face of its category.
// `waitedOut` says whether a lock conflict ran out the lock wait.
[[noreturn]] void ThrowDbError(const Firebird::IStatus* status, bool waitedOut = false);

}  // namespace avgcost
