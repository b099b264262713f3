#include "db/fb_status.h"

#include <ibase.h>

#include <charconv>
#include <deque>
#include <string_view>
#include <vector>

#include "settings/big5.h"
#include "settings/utf8_text.h"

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

// Marks an argument's place in the formatted text; no message holds them.
constexpr char kPartStart = '\x01';
constexpr char kPartEnd = '\x02';

// What the engine quotes is in the attachment's character set, Big5, but
// for a file name, which it was given as UTF-8: a text that is no Big5 but
// valid UTF-8 is that.
std::string EngineText(std::string_view bytes) {
  std::string big5 = FromBig5(Big5Text(std::string(bytes)));
  if (big5.find("\xEF\xBF\xBD") != std::string::npos && IsValidUtf8(bytes)) return std::string(bytes);
  return big5;
}

// The formatted text with each placeholder replaced by its decoded
// argument; the message texts around them are the engine's own (Big5).
std::string WithParts(std::string_view text, const std::vector<std::string>& parts) {
  std::string out;
  std::size_t from = 0;
  while (from < text.size()) {
    const std::size_t start = text.find(kPartStart, from);
    const std::size_t end = start == std::string_view::npos ? start : text.find(kPartEnd, start);
    if (end == std::string_view::npos) break;
    out += FromBig5(Big5Text(std::string(text.substr(from, start - from))));
    std::size_t index = parts.size();
    std::from_chars(text.data() + start + 1, text.data() + end, index);
    if (index < parts.size()) out += parts[index];
    from = end + 1;
  }
  if (from < text.size()) out += FromBig5(Big5Text(std::string(text.substr(from))));
  return out;
}

}  // namespace

std::string FormatStatus(const IStatus* status) {
  std::string text;
  for (const std::string& clause : StatusClauses(status)) {
    if (!text.empty()) text += ' ';
    text += clause;
  }
  return text;
}

std::vector<std::string> StatusClauses(const IStatus* status) {
  // Each argument is decoded in its own encoding before it is formatted in;
  // the copy the formatter walks holds a placeholder in its place.
  std::vector<ISC_STATUS> copy;
  std::deque<std::string> marks;  // the placeholders the copy points to
  std::vector<std::string> parts;
  const auto mark = [&](std::string part) {
    marks.push_back(std::string(1, kPartStart) + std::to_string(parts.size()) + kPartEnd);
    parts.push_back(std::move(part));
    copy.push_back(reinterpret_cast<ISC_STATUS>(marks.back().c_str()));
  };
  const ISC_STATUS* v = Vector(status);
  std::size_t i = 0;
  while (v[i] != isc_arg_end) {
    const ISC_STATUS type = v[i];
    if (type == isc_arg_string || type == isc_arg_interpreted) {
      copy.push_back(type);
      mark(EngineText(reinterpret_cast<const char*>(v[i + 1])));
    } else if (type == isc_arg_cstring) {
      copy.push_back(isc_arg_string);
      mark(EngineText(std::string_view(reinterpret_cast<const char*>(v[i + 2]), static_cast<std::size_t>(v[i + 1]))));
    } else if (type == isc_arg_unix) {
      // Firebird would look the errno up itself, in the process's encoding.
      copy.push_back(isc_arg_interpreted);
      mark(SystemErrorText(static_cast<int>(v[i + 1])));
    } else {
      copy.push_back(type);
      copy.push_back(v[i + 1]);
    }
    i += type == isc_arg_cstring ? 3 : 2;
  }
  copy.push_back(isc_arg_end);

  // One clause at a time.
  std::vector<std::string> clauses;
  char buffer[2048];
  const ISC_STATUS* walk = copy.data();
  while (fb_interpret(buffer, sizeof buffer, &walk) > 0) clauses.push_back(WithParts(buffer, parts));
  return clauses;
}

std::string ReasonOf(const IStatus* status) {
  std::vector<std::string> clauses = StatusClauses(status);
  // A trigger's or procedure's exception: "exception N", its name, then
  // the text the store's own code gives the operator.
  std::size_t from = HasCode(status, isc_except) && clauses.size() > 2 ? 2 : 0;
  std::string reason;
  for (std::size_t i = from; i < clauses.size(); ++i) {
    // Where in the store's code it was raised is for the details.
    const std::string_view clause = clauses[i];
    if (clause.starts_with("At trigger") || clause.starts_with("At procedure") || clause.starts_with("At block") ||
        clause.starts_with("At function") || clause.starts_with("At line"))
      continue;
    if (!reason.empty()) reason += ' ';
    reason += clause;
  }
  return reason;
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
  // A read-only database hides behind a general "Dynamic SQL Error" of a
  // definition: its own code is the one that says what to do.
  if (HasCode(status, isc_read_only_database)) codes.gds = isc_read_only_database;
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
  auto withReason = [&](auto error) {
    error.SetReason(ReasonOf(status));
    return error;
  };
  switch (const ErrorCategory category = CategoryOf(status)) {
    case ErrorCategory::ConnectionLost:
      throw withReason(ConnectionLostError(message, std::move(codes)));
    case ErrorCategory::Cancelled:
      throw withReason(CancelledError(message, std::move(codes)));
    case ErrorCategory::LockConflict:
      throw withReason(LockConflictError(message, waitedOut, std::move(codes)));
    default:
      throw withReason(DbError(message, category, std::move(codes)));
  }
}

}  // namespace avgcost
