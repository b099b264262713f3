/*
 * Writes to a database at a steady pace while other work runs on it, and measures how long the
 * product update takes. The constructor collects the stocked products, Start runs Loop on its own
 * thread, and Stop ends it, deletes the inserted lines and sums up. The connection, waits and
 * counters have no lock: Loop has them to itself until Stop has joined the thread.
 */
#include "bench/till.h"

#include <algorithm>
#include <random>

#include "db/db_error.h"
#include "settings/big5.h"

namespace avgcost::bench {

Till::Till(const ConnectionSettings& settings) : connection_(settings) {
  connection_.Query(
      "SELECT PROD_ID FROM PRODUCT WHERE STOCK_QTY = 'Y'", {}, [](const std::vector<std::string>&) {},
      [&](std::vector<Value>&& row) { products_.push_back(row[0].AsText().Bytes()); });
  // With an empty list, size() - 1 in Loop would wrap around to a huge index.
  if (products_.empty()) throw std::runtime_error("the till found no stocked product");
}

Till::~Till() {
  if (thread_.joinable()) Stop();
}

void Till::Start() { thread_ = std::thread([this] { Loop(); }); }

void Till::Loop() {
  std::mt19937 random(7);
  std::uniform_int_distribution<std::size_t> pick(0, products_.size() - 1);
  for (std::size_t n = 0; !stop_; ++n) {
    const auto cycle = std::chrono::steady_clock::now();
    const Big5Text id(products_[pick(random)]);
    const auto start = std::chrono::steady_clock::now();
    bool waited = false;
    try {
      connection_.BeginWork();
      // Setting the cost to itself takes the row's lock and leaves the value as it was.
      connection_.Execute("UPDATE PRODUCT SET AVG_COST = AVG_COST WHERE PROD_ID = :ID", {{"ID", id}});
      waitsMs_.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
      waited = true;
      connection_.Execute(
          "INSERT INTO SAL_SUB (PROD_ID, BILL_DATE, KEYINTIME, FLAG, QTY, GIVE_QTY, AMT) "
          "VALUES (:ID, '2099/01/01', :K, :F, 0, 0, 0)",
          {{"ID", id}, {"K", Big5Text("TILL" + std::to_string(n))}, {"F", ToBig5("銷貨")}});
      connection_.CommitWork();
    } catch (const LockConflictError&) {
      // A conflict after the update, at the insert or commit, adds no second wait for the same
      // cycle.
      if (!waited)
        waitsMs_.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
      ++conflicts_;
      connection_.RollbackWork();
    } catch (const std::exception&) {
      ++otherErrors_;
      connection_.RollbackWork();
    }
    // Counted from the cycle's start: 50 ms of work sleeps 150 ms, 300 ms not at all.
    std::this_thread::sleep_until(cycle + kEvery);
  }
}

TillFigures Till::Stop() {
  stop_ = true;
  if (thread_.joinable()) thread_.join();
  // The till's sales lines go again: the next phase starts from the same data.
  connection_.Execute("DELETE FROM SAL_SUB WHERE BILL_DATE = '2099/01/01'", {});
  TillFigures f;
  f.cycles = waitsMs_.size();
  f.conflicts = conflicts_;
  f.otherErrors = otherErrors_;
  std::vector<double> sorted = waitsMs_;
  std::sort(sorted.begin(), sorted.end());
  if (!sorted.empty()) {
    f.maxMs = sorted.back();
    // Of 150 waits this takes index 148, the second longest; min keeps the index inside the list.
    f.p99Ms = sorted[std::min(sorted.size() - 1, static_cast<std::size_t>(sorted.size() * 0.99))];
    f.over1s = static_cast<std::size_t>(std::count_if(sorted.begin(), sorted.end(), [](double w) { return w > 1000; }));
  }
  return f;
}

}  // namespace avgcost::bench
