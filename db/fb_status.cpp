#include "db/fb_status.h"

#include <ibase.h>

#include "settings/big5.h"

namespace avgcost {

using namespace Firebird;

IMaster* Master() {
  static IMaster* master = fb_get_master_interface();
  return master;
}

namespace {

const ISC_STATUS* Vector(const IStatus* status) { return const_cast<IStatus*>(status)->getErrors(); }

bool IsConnectionLost(const IStatus* status) {
  for (ISC_STATUS code :
       {isc_conn_lost, isc_network_error, isc_net_read_err, isc_net_write_err, isc_att_shutdown, isc_shutdown})
    if (HasCode(status, code)) return true;
  return false;
}

}  // namespace

std::string FormatStatus(const IStatus* status) {
  char buffer[2048];
  Master()->getUtilInterface()->formatStatus(buffer, sizeof buffer, const_cast<IStatus*>(status));
  // Firebird writes one clause a line, each after the first led by '-'.
  std::string text;
  for (const char* p = buffer; *p; ++p) {
    if (*p == '\n') {
      if (p[1] == '-') ++p;
      if (p[1]) text += ' ';
      continue;
    }
    text += *p;
  }
  return FromBig5(Big5Text(std::move(text)));
}

bool HasCode(const IStatus* status, ISC_STATUS code) {
  const ISC_STATUS* v = Vector(status);
  for (std::size_t i = 0; v[i] != isc_arg_end;) {
    if (v[i] == isc_arg_gds && v[i + 1] == code) return true;
    i += v[i] == isc_arg_cstring ? 3 : 2;
  }
  return false;
}

FbCodes CodesOf(const IStatus* status) {
  const ISC_STATUS* v = Vector(status);
  FbCodes codes;
  if (v[0] == isc_arg_gds) codes.gds = static_cast<long>(v[1]);
  FB_SQLSTATE_STRING state{};
  fb_sqlstate(state, v);
  codes.sqlState = state;
  return codes;
}

bool IsUpdateConflict(const IStatus* status) {
  return HasCode(status, isc_update_conflict) || HasCode(status, isc_deadlock) || HasCode(status, isc_lock_conflict);
}

ErrorCategory CategoryOf(const IStatus* status) {
  if (IsConnectionLost(status)) return ErrorCategory::ConnectionLost;
  if (HasCode(status, isc_cancelled)) return ErrorCategory::Cancelled;
  if (IsUpdateConflict(status) || HasCode(status, isc_lock_timeout)) return ErrorCategory::LockConflict;
  // The rest by the SQLSTATE class.
  const std::string state = CodesOf(status).sqlState;
  if (state.starts_with("23")) return ErrorCategory::Constraint;
  if (state.starts_with("22")) return ErrorCategory::Data;
  if (state.starts_with("42")) return ErrorCategory::Definition;
  return ErrorCategory::Other;
}

void ThrowDbError(const IStatus* status, bool waitedOut) {
  std::string message = FormatStatus(status);
  FbCodes codes = CodesOf(status);
  switch (const ErrorCategory category = CategoryOf(status)) {
    case ErrorCategory::ConnectionLost:
      throw ConnectionLostError(message, std::move(codes));
    case ErrorCategory::Cancelled:
      throw CancelledError(message, std::move(codes));
    case ErrorCategory::LockConflict:
      throw LockConflictError(message, waitedOut, std::move(codes));
    default:
      throw DbError(message, category, std::move(codes));
  }
}

}  // namespace avgcost
