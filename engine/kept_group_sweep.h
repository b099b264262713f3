#pragma once
// What a run does right after each commit so that it leaves no garbage:
// every row it rewrote left an old version behind, which the engine clears
// when somebody next reads the row. Read now, while the group's pages are
// still in the cache, the old versions go cheaply; left, the next preview
// or report pays for the whole run's.
#include <string>
#include <vector>

#include "db/connection.h"

namespace avgcost {

class RunGuard;

class KeptGroupSweep {
 public:
  // `guard` (may be null) is renewed first: its open transactions would
  // keep the old versions alive. `history` adds the sales and store tables.
  KeptGroupSweep(Connection& connection, RunGuard* guard, bool history);

  // After the commit of the products `ids` (database bytes). Never throws:
  // the commit stands whatever happens here.
  void operator()(const std::vector<std::string>& ids);

 private:
  Connection& connection_;
  RunGuard* guard_;
  std::vector<std::string> tables_;
};

}  // namespace avgcost
