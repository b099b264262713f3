#pragma once
// What the run's first steps leave in the purchase lines' costs, decided
// in one place: the additional-cost clean-up (a null additional cost or
// amount becomes 0) and the standard cost pre-pass (every purchase line
// that shares a candidate's product, document and key takes the
// candidate's cost; on a key with several candidates the last one read
// decides). The run writes what is decided here; a preview, which writes
// nothing, reads the purchase lines through it.
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "db/connection.h"
#include "db/result_set.h"
#include "db/statement_runner.h"
#include "engine/reset_options.h"

namespace avgcost {

// The additional-cost clean-up's writes.
void CleanUpAddCost(StatementRunner& runner);
// `column`, an additional cost, read as the clean-up leaves it.
std::string AddCostAsCleanedUp(std::string_view column);

// A candidate's standard cost: its price per unit of its pack. A null
// price reads as 0; a null or zero pack as a single unit.
double CandidateCost(const Value& price, const Value& pack);

class StandardCostFills {
 public:
  // One key's cost, as the last of its candidates leaves it.
  struct Fill {
    Big5Text productId, billId, keyInTime;
    double cost = 0;
  };

  // Reads the candidates the options select: ordinary purchase lines
  // without a standard cost and with an amount, from the specified date on
  // when there is one, of the operator's product (`productId`, database
  // bytes) when one is named. All are read before anything is written.
  void Load(Connection& connection, ResultSet& scratch, const ResetOptions& options, const Big5Text& productId);
  void Clear();

  // One per key, in the order the keys were first read.
  const std::vector<Fill>& Fills() const { return fills_; }
  // The cost the pre-pass leaves in the lines of that key, if any. A line
  // whose product, document or key is null matches none.
  std::optional<double> CostOf(const Big5Text& productId, const Big5Text& billId, const Big5Text& keyInTime) const;

 private:
  std::vector<Fill> fills_;
  std::unordered_map<std::string, std::size_t> index_;
};

}  // namespace avgcost
