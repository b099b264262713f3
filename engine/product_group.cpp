/*
 * Buffers a run's log lines and results per product and passes them to another observer once the
 * fate of their commit is known. Products sit in a list where only the last can still be in
 * progress; finished ones, failed ones included, wait before it. BeginProduct opens an entry,
 * ProductDone or ProductFailed closes it, and Committed or CommitFailed sends the closed entries
 * and empties the list.
 */
#include "engine/product_group.h"

#include <stdexcept>

namespace avgcost {

void ProductGroup::BeginProduct(const std::string& productIdUtf8) {
  if (products_.empty() || products_.back().done) products_.emplace_back();
  products_.back() = Pending{};
  products_.back().result.productId = productIdUtf8;
  // A retry of the product whose first lines already went out starts with that count, so Send
  // skips them: with 1 line shown and 3 collected again, only the last 2 go out.
  if (productIdUtf8 == shownProduct_)
    products_.back().shown = shownLines_;
  else
    shownProduct_.clear();
}

ProductGroup::Pending& ProductGroup::Current() {
  if (products_.empty() || products_.back().done) throw std::logic_error("ProductGroup: no product in progress");
  return products_.back();
}

void ProductGroup::Trace(TracePoint point) { Current().trace.push_back(std::move(point)); }

void ProductGroup::MarkFinishing() {
  Pending& p = Current();
  p.finishing = true;
  p.finishingFrom = p.lines.size();
}

void ProductGroup::ProductDone(ProductResult result, std::string commitFailureLine) {
  Pending& p = Current();
  p.result = std::move(result);
  p.commitFailureLine = std::move(commitFailureLine);
  p.done = true;
  out_.ProductPending(p.result);
}

void ProductGroup::ProductFailed(ProductResult result, const std::string& errorLine, const std::string& cause) {
  Pending& p = Current();
  // Lines from the finish claim a success that did not happen, so they are cut before the error
  // line is added.
  if (p.finishing) p.lines.resize(p.finishingFrom);
  p.lines.push_back({true, errorLine, cause});
  result.outcome = ProductOutcome::Failed;
  result.message = cause;
  p.result = std::move(result);
  p.done = true;
  out_.ProductPending(p.result);
}

void ProductGroup::DropProduct() {
  if (!products_.empty() && !products_.back().done) products_.pop_back();
}

void ProductGroup::InfoLine(const std::string& line) { Current().lines.push_back({false, line, {}}); }

void ProductGroup::ErrorLine(const std::string& line, const std::string& cause) {
  Current().lines.push_back({true, line, cause});
}

void ProductGroup::SetAsideCurrent() {
  if (!products_.empty() && !products_.back().done) {
    aside_.push_back(std::move(products_.back()));
    products_.pop_back();
  }
}

void ProductGroup::TakeBackCurrent() {
  for (Pending& p : aside_) products_.push_back(std::move(p));
  aside_.clear();
}

bool ProductGroup::HasDone() const {
  for (const Pending& p : products_)
    if (p.done) return true;
  return false;
}

std::size_t ProductGroup::DoneCount() const {
  std::size_t n = 0;
  for (const Pending& p : products_) n += p.done ? 1 : 0;
  return n;
}

void ProductGroup::ShowBegun() {
  Pending& p = Current();
  Send(p, p.lines.size());
  shownProduct_ = p.result.productId;
  shownLines_ = p.shown;
}

void ProductGroup::Send(Pending& p, std::size_t end) {
  for (; p.shown < end; ++p.shown) {
    const Line& l = p.lines[p.shown];
    l.error ? out_.ErrorLine(l.text, l.cause) : out_.InfoLine(l.text);
  }
}

void ProductGroup::Committed() {
  for (Pending& p : products_) {
    if (!p.done) continue;
    Send(p, p.lines.size());
    if (!p.trace.empty()) out_.ProductTrace(p.trace);
    out_.ProductFinished(p.result);
  }
  // This also discards a product still in progress, unsent; SetAsideCurrent must move it out first
  // if it is to survive.
  products_.clear();
}

std::size_t ProductGroup::CommitFailed(const std::string& cause) {
  std::size_t newlyFailed = 0;
  for (Pending& p : products_) {
    // A product that had already failed keeps its own cause and is not counted again.
    if (!p.done || p.result.outcome == ProductOutcome::Failed) continue;
    if (p.finishing) p.lines.resize(p.finishingFrom);
    p.lines.push_back({true, p.commitFailureLine, cause});
    p.result.outcome = ProductOutcome::Failed;
    p.result.message = cause;
    ++newlyFailed;
  }
  Committed();
  return newlyFailed;
}

}  // namespace avgcost
