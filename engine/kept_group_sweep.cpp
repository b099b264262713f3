#include "engine/kept_group_sweep.h"

#include <algorithm>

#include "db/db_error.h"
#include "db/schema_contract.h"
#include "engine/flags.h"
#include "engine/run_guard.h"
#include "settings/text.h"

namespace avgcost {
namespace {

// Products per statement: one indexed look-up each, well below the
// engine's limit on a list of values.
constexpr std::size_t kIdsPerRead = 200;

}  // namespace

KeptGroupSweep::KeptGroupSweep(Connection& connection, RunGuard* guard, bool history)
    : connection_(connection), guard_(guard), tables_{"PRODUCT", contract::kDayAvgTable} {
  for (const MovementKind& kind : movement_kinds::kAll) {
    if (kind.statement.shape == WriteStatement::Shape::History && !history) continue;
    std::string table = UpperAscii(kind.statement.table);
    if (std::find(tables_.begin(), tables_.end(), table) == tables_.end()) tables_.push_back(std::move(table));
  }
}

void KeptGroupSweep::operator()(const std::vector<std::string>& ids) {
  if (guard_) guard_->Renew();
  if (ids.empty()) return;
  try {
    for (std::size_t first = 0; first < ids.size(); first += kIdsPerRead) {
      const std::size_t count = std::min(kIdsPerRead, ids.size() - first);
      std::string list;
      Params params;
      for (std::size_t i = 0; i < count; ++i) {
        const std::string name = "P" + std::to_string(i);
        list += (i ? ", :" : ":") + name;
        params.push_back({name, Big5Text(ids[first + i])});
      }
      // Reading each row clears its versions that nobody can see any more.
      for (const std::string& table : tables_)
        connection_.Query("SELECT COUNT(*) FROM " + table + " WHERE PROD_ID IN (" + list + ")", params,
                          [](const std::vector<std::string>&) {}, [](std::vector<Value>&&) {});
    }
  } catch (const DbError&) {
    // Only a saving lost: the next reader clears what is left.
  }
}

}  // namespace avgcost
