#include "db/db_error.h"

#include <ibase.h>

#include "settings/text.h"

namespace avgcost {

std::string_view CategoryName(ErrorCategory category) {
  switch (category) {
    case ErrorCategory::ConnectionLost:
      return "connection lost";
    case ErrorCategory::LockConflict:
      return "lock conflict";
    case ErrorCategory::Constraint:
      return "constraint";
    case ErrorCategory::Data:
      return "data";
    case ErrorCategory::Definition:
      return "definition";
    case ErrorCategory::Cancelled:
      return "cancelled";
    case ErrorCategory::Connect:
      return "connect";
    case ErrorCategory::Other:
      break;
  }
  return "other";
}

bool ConnectError::HeldByAnotherProgram() const {
  return GdsCode() == isc_instance_conflict || GdsCode() == isc_already_opened;
}

DbError::DbError(const std::string& message, ErrorCategory category, FbCodes codes)
    : std::runtime_error(message), category_(category), codes_(std::move(codes)) {
  Compose();
}

void DbError::AddContext(std::string context) {
  if (context.empty()) return;
  contexts_.push_back(std::move(context));
  Compose();
}

void DbError::SetReason(std::string reason) {
  reason_ = std::move(reason);
  Compose();
}

void DbError::AddStep(std::string step) {
  if (step.empty()) return;
  contexts_.push_back(std::move(step));
  step_ = contexts_.size();
  Compose();
}

std::string_view DbError::RefusedStep() const {
  // The database refused what was sent; a lost connection, a lock or a
  // cancel refuses nothing and is said as it was.
  const bool refusal = category_ == ErrorCategory::Constraint || category_ == ErrorCategory::Data ||
                       category_ == ErrorCategory::Definition || category_ == ErrorCategory::Other;
  return refusal && step_ != 0 ? std::string_view(contexts_[step_ - 1]) : std::string_view();
}

void DbError::Compose() {
  std::string full;
  const std::string_view step = RefusedStep();
  const std::size_t inner = step.empty() ? contexts_.size() : step_ - 1;
  for (std::size_t i = contexts_.size(); i-- > inner;) {  // outermost first
    if (!step.empty() && i == step_ - 1) break;
    full += contexts_[i] + ": ";
  }
  if (!step.empty()) {
    // The step and the reason first, in the words the operator reads.
    full += std::string(step) + " was refused: " + std::string(Reason()) + std::string(kCauseDetails);
  }
  for (std::size_t i = inner; i-- > 0;) full += contexts_[i] + ": ";
  full += Message();
  if (codes_.gds != 0 || !codes_.sqlState.empty()) {
    full += " (gds " + std::to_string(codes_.gds);
    if (!codes_.sqlState.empty()) full += ", SQLSTATE " + codes_.sqlState;
    full += ')';
  }
  full_ = std::move(full);
}

std::string StatementContext(std::string_view text) {
  constexpr std::size_t kLongest = 120;
  auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\r'; };
  std::string_view line;
  while (!text.empty()) {
    const std::size_t end = text.find('\n');
    line = text.substr(0, end);
    text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
    while (!line.empty() && blank(line.front())) line.remove_prefix(1);
    while (!line.empty() && blank(line.back())) line.remove_suffix(1);
    if (!line.empty()) break;
  }
  bool cut = false;
  // CREATE USER and ALTER USER carry a password: it never reaches a message.
  const std::string upper = UpperAscii(line);
  if (const std::size_t at = upper.find("PASSWORD"); at != std::string::npos) {
    line = line.substr(0, at + 8);
    cut = true;
  }
  if (line.size() > kLongest) {
    std::size_t end = kLongest;
    while (end > 0 && (static_cast<unsigned char>(line[end]) & 0xC0) == 0x80) --end;  // a whole UTF-8 character
    line = line.substr(0, end);
    cut = true;
  }
  std::string context(line);
  if (cut) context += " …";
  return context;
}

}  // namespace avgcost

namespace avgcost {

bool DbError::ReadOnlyDatabase() const { return codes_.gds == isc_read_only_database; }

std::string ReadOnlyDatabaseText(const std::string& database) {
  return "The database " + database +
         " is read-only (an administrator set it so, e.g. gfix -mode read_only): a reset writes costs and cannot run "
         "on it. Nothing was changed. An administrator makes it writable again with gfix -mode read_write.";
}

}  // namespace avgcost
