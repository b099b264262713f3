#include "engine/open_group.h"

#include "db/db_error.h"
#include "process/opening_stop.h"

namespace avgcost {

OpenGroup::OpenGroup(Connection& connection, RunObserver& out, RunSummary& summary,
                     std::unordered_set<std::string>& keptDays, CommitMark* mark, bool preview, int lockWaitSeconds)
    : connection_(connection),
      out_(out),
      summary_(summary),
      mark_(mark),
      preview_(preview),
      lockWaitSeconds_(lockWaitSeconds),
      lines_(out),
      keptDays_(keptDays) {
  connection_.BeginWork(lockWaitSeconds_);
}

OpenGroup::~OpenGroup() {
  if (connection_.InWork()) connection_.RollbackWork();
}

void OpenGroup::Require(bool open, const char* operation) const {
  if (open_ != open)
    throw std::logic_error(std::string("OpenGroup::") + operation +
                           (open ? " needs a product in flight" : " with a product still in flight"));
}

void OpenGroup::Begin(const Big5Text& productId, const std::string& firstLine) {
  Require(false, "Begin");
  lines_.BeginProduct(FromBig5(productId));
  lines_.InfoLine(firstLine);
  openId_ = productId.Bytes();
  open_ = true;
  connection_.Savepoint();  // may fail: the product is open, and fails
}

ProductGroup& OpenGroup::Lines() {
  Require(true, "Lines");
  return lines_;
}

void OpenGroup::Done(ProductResult result, std::string commitFailureLine) {
  Require(true, "Done");
  summary_.ledgerRows += result.ledgerRows;
  ++summary_.productsDone;
  lines_.ProductDone(std::move(result), std::move(commitFailureLine));
  if (!preview_) groupDays_.push_back(openId_);
  open_ = false;
}

void OpenGroup::Fail(ProductResult result, const std::string& errorLine, const std::string& cause) {
  Require(true, "Fail");
  open_ = false;
  ++summary_.productsDone;
  ++summary_.productsFailed;
  lines_.ProductFailed(std::move(result), errorLine, cause);
  connection_.RollbackToSavepoint();
}

void OpenGroup::Undo() {
  Require(true, "Undo");
  open_ = false;
  lines_.DropProduct();
  connection_.RollbackToSavepoint();
}

void OpenGroup::Drop() {
  Require(true, "Drop");
  open_ = false;
  lines_.DropProduct();
}

void OpenGroup::Commit(bool last) {
  Require(false, "Commit");
  if (preview_) {
    // Nothing was written: the unit of work only read, and ends so that a
    // long preview holds no snapshot of a live database for its whole run.
    lines_.Committed();
    connection_.RollbackWork();
    if (!last) connection_.BeginWork(lockWaitSeconds_);
    return;
  }
  bool sent = false;
  try {
    // The mark and the commit are one step: a stop cancels neither.
    const Connection::CancelShield shield(connection_);
    if (lines_.HasDone()) {
      if (mark_) mark_->Write();
      out_.Committing(lines_.DoneCount());
    }
    sent = true;
    connection_.CommitWork();
    Kept();
  } catch (const ConnectionLostError& e) {
    switch (sent && mark_ && lines_.HasDone() ? mark_->FindOut() : CommitMark::Found::Undone) {
      case CommitMark::Found::Kept:
        // The database holds the group, and the finding out reconnected:
        // the run goes on as after any commit.
        Kept();
        if (!last) connection_.BeginWork(lockWaitSeconds_);
        return;
      case CommitMark::Found::Undone:
        FailDone(e.what(), true);
        break;
      case CommitMark::Found::Unknown:
        FailDone(std::string("The connection was lost while these products were being committed; whether the "
                             "database kept them is unknown (check their costs, or run the reset again): ") +
                     e.what(),
                 true);
        break;
    }
    throw;
  } catch (const std::exception& e) {
    // What failed before the commit was asked for leaves the unit of work
    // open: it is undone here, or the next unit's start would commit it.
    if (!sent) connection_.RollbackWork();
    FailDone(std::string("The commit failed, nothing of these products was kept: ") + e.what(), false);
  }
  if (!last) connection_.BeginWork(lockWaitSeconds_);
}

void OpenGroup::ShowDone() {
  Require(false, "ShowDone");
  if (preview_) lines_.Committed();
}

void OpenGroup::CommitBefore() {
  Require(true, "CommitBefore");
  if (preview_ || !lines_.HasDone()) return;
  lines_.SetAsideCurrent();
  open_ = false;
  try {
    Commit();
  } catch (...) {
    lines_.TakeBackCurrent();
    open_ = true;
    throw;
  }
  lines_.TakeBackCurrent();
  open_ = true;
  connection_.Savepoint();
}

void OpenGroup::Lost(const std::string& cause, bool connectionLost, ProductResult openResult,
                     const std::string& openErrorLine) {
  if (!connectionLost) connection_.RollbackWork();
  if (open_) {
    open_ = false;
    ++summary_.productsFailed;  // walked no further: failed, not done
    if (openResult.productId.empty()) openResult.productId = FromBig5(Big5Text(openId_));
    const std::string line = openErrorLine.empty() ? openResult.productId : openErrorLine;
    lines_.ProductFailed(std::move(openResult), line, cause);
  }
  FailDone(cause, connectionLost);
}

void OpenGroup::Kept() {
  RunWritten& written = WrittenByTheRun();
  written.productsKept += lines_.DoneCount();
  written.wrote.store(true);
  lines_.Committed();
  keptDays_.insert(groupDays_.begin(), groupDays_.end());
  if (onKept_) onKept_(groupDays_);
  groupDays_.clear();
}

void OpenGroup::FailDone(const std::string& cause, bool undone) {
  groupDays_.clear();
  const std::size_t failed = lines_.CommitFailed(cause);
  summary_.productsFailed += failed;
  if (undone) summary_.productsDone -= failed;
}

}  // namespace avgcost
