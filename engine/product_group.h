#pragma once
// The lines of the products whose writes wait for the next commit (the
// open group's, engine/open_group.h). They are held back until the commit
// succeeds, so the logs never show a product as reset that the database
// does not hold; they reach the front end in product order. Every
// operation on the product in progress raises std::logic_error when there
// is none.
#include <string>
#include <vector>

#include "engine/run_observer.h"

namespace avgcost {

class ProductGroup final : public RunObserver {
 public:
  explicit ProductGroup(RunObserver& out) : out_(out) {}

  // Starts (or starts again, forgetting an earlier try) the lines of the
  // next product.
  void BeginProduct(const std::string& productIdUtf8);
  // Lines from here on belong to the product's finish and do not stand
  // when the commit fails.
  void MarkFinishing();
  // The product is done; `commitFailureLine` is its error line should the
  // commit fail.
  void ProductDone(ProductResult result, std::string commitFailureLine);
  // The product failed; its writes are already undone.
  void ProductFailed(ProductResult result, const std::string& errorLine, const std::string& cause);
  void Trace(TracePoint point);
  // The product's try is abandoned: its lines go.
  void DropProduct();

  // The product in progress steps out of the group while the products
  // before it are committed, and comes back after.
  void SetAsideCurrent();
  void TakeBackCurrent();
  bool HasDone() const;
  std::size_t DoneCount() const;
  // The lines the product in progress has so far go out now (a long
  // product's "begun" line claims nothing); a later try of the same
  // product does not repeat them.
  void ShowBegun();

  // The commit succeeded: every line and result goes out.
  void Committed();
  // The commit failed and undid the group: its products fail with `cause`.
  // Returns how many products that were done now count as failed.
  std::size_t CommitFailed(const std::string& cause);
  bool Empty() const { return products_.empty(); }

  void InfoLine(const std::string& line) override;
  void ErrorLine(const std::string& line, const std::string& cause) override;

 private:
  struct Line {
    bool error;
    std::string text, cause;
  };
  struct Pending {
    std::vector<Line> lines;
    std::size_t shown = 0;          // lines already sent out by ShowBegun
    std::size_t finishingFrom = 0;  // lines of the finish start here
    bool finishing = false;
    bool done = false;
    ProductResult result;
    std::string commitFailureLine;
    std::vector<TracePoint> trace;
  };

  // The product in progress; raises std::logic_error when there is none.
  Pending& Current();
  // Sends the product's lines not sent yet, up to `end`.
  void Send(Pending& p, std::size_t end);

  RunObserver& out_;
  std::vector<Pending> products_;
  std::vector<Pending> aside_;
  // The product whose first lines ShowBegun sent, and how many.
  std::string shownProduct_;
  std::size_t shownLines_ = 0;
};

}  // namespace avgcost
