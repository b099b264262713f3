#pragma once
// The products walked since the last commit, as one object: the unit of
// work they share on the connection, the savepoint of the product in
// flight, their lines held back until the commit (ProductGroup), the
// run's counts, and the products whose daily averages the run keeps.
//
// A product is open from Begin until Done, Fail or Undo; each operation
// checks that it is called in its place and raises std::logic_error
// rather than act on a product that is not there. A commit never leaves a
// product half in and half out: a commit that fails fails the products it
// held, and the product set aside for it comes back first.
#include <functional>
#include <stdexcept>
#include <string>
#include <unordered_set>

#include "db/connection.h"
#include "engine/commit_mark.h"
#include "engine/product_group.h"
#include "engine/run_observer.h"
#include "settings/big5.h"

namespace avgcost {

class OpenGroup {
 public:
  // Begins the unit of work. `mark` (none for a preview) tells a lost
  // commit's outcome. The products whose daily averages a commit keeps are
  // added to `keptDays` (database bytes).
  OpenGroup(Connection& connection, RunObserver& out, RunSummary& summary, std::unordered_set<std::string>& keptDays,
            CommitMark* mark, bool preview, int lockWaitSeconds);
  ~OpenGroup();  // an unfinished unit of work is undone
  OpenGroup(const OpenGroup&) = delete;
  OpenGroup& operator=(const OpenGroup&) = delete;

  // The next product (or the next try of the same one): its lines, the
  // first of them `firstLine`, and its savepoint. No product may be open;
  // should the savepoint fail, the product is open and fails as any.
  void Begin(const Big5Text& productId, const std::string& firstLine);
  // The open product's lines and trace.
  ProductGroup& Lines();
  // The open product is done; `commitFailureLine` is its error line should
  // the commit fail.
  void Done(ProductResult result, std::string commitFailureLine);
  // The open product failed: its writes are undone, its error line held.
  void Fail(ProductResult result, const std::string& errorLine, const std::string& cause);
  // The open product's try is undone and its lines dropped (a stop, or a
  // try to come again).
  void Undo();
  // As Undo, when the connection is gone and took the product's writes
  // with it.
  void Drop();
  bool ProductOpen() const { return open_; }

  // Commits the products done so far and begins a new unit of work unless
  // `last`. No product may be open. A preview commits nothing: its lines go
  // out at once. A lost connection is raised after the products are
  // accounted for as the database holds them.
  void Commit(bool last = false);
  // Called after each kept commit, before the next unit of work begins,
  // with the products it kept (database bytes).
  void OnKept(std::function<void(const std::vector<std::string>&)> kept) { onKept_ = std::move(kept); }
  // A preview's done products need not wait for a commit: their lines go
  // out now (nothing for a real run).
  void ShowDone();
  // The open product steps aside while the products done before it are
  // committed, then comes back with a savepoint of its own.
  void CommitBefore();
  // The connection went away, or the loop ended for another reason
  // (`connectionLost` false): the unit of work is gone or undone, and the
  // open product (with `openResult` and `openErrorLine`) and every product
  // done since the last commit fail with `cause`. Safe to call more than
  // once.
  void Lost(const std::string& cause, bool connectionLost, ProductResult openResult = {},
            const std::string& openErrorLine = {});

 private:
  void Require(bool open, const char* operation) const;
  void Kept();
  // The done products failed with `cause`; `undone`: they no longer count
  // as done.
  void FailDone(const std::string& cause, bool undone);

  Connection& connection_;
  RunObserver& out_;
  RunSummary& summary_;
  CommitMark* mark_;
  bool preview_;
  int lockWaitSeconds_;
  ProductGroup lines_;
  bool open_ = false;
  std::string openId_;  // database bytes
  std::vector<std::string> groupDays_;
  std::function<void(const std::vector<std::string>&)> onKept_;
  std::unordered_set<std::string>& keptDays_;
};

}  // namespace avgcost
