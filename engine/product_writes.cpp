#include "engine/product_writes.h"

#include <algorithm>
#include <cmath>
#include <string_view>
#include <unordered_set>

#include "db/db_error.h"
#include "db/schema_contract.h"
#include "db/value.h"
#include "engine/change_block.h"
#include "engine/flags.h"

namespace avgcost {

void ProductWrites::Set(WriteTarget target, const Big5Text& key, double avg, std::size_t row, double oldAvg) {
  const auto [at, added] = index_.try_emplace({target, key.Bytes()}, writes_.size());
  if (added) {
    writes_.push_back({target, key, oldAvg, avg, row});
    return;
  }
  Write& w = writes_[at->second];
  w.oldAvg = oldAvg;
  w.avg = avg;
  w.row = row;
}

void ProductWrites::Clear() {
  writes_.clear();
  index_.clear();
}

namespace {

using Cells = std::vector<const ProductWrites::Write*>;

// A key as the database compares it: trailing blanks do not count.
std::string_view Compared(std::string_view key) {
  while (!key.empty() && key.back() == ' ') key.remove_suffix(1);
  return key;
}

// `is distinct from`, for a stored double and the value to write.
bool Differs(const Value& held, double value) { return held.IsNull() || held.number != value; }

std::string N(std::size_t i) { return std::to_string(i); }

// What one of the product's rows holds.
struct HeldRow {
  Value cost;
  Value oldCost;
};

// One table the product writes: its statement, its cells in the order
// they were decided, and what its rows hold by compared key.
struct TableWrites {
  const WriteStatement* statement = nullptr;
  Cells cells;
  std::map<std::string, std::vector<HeldRow>, std::less<>> held;
};

class ProductWriter {
 public:
  ProductWriter(StatementRunner& runner, const Big5Text& productId, HeldMaster& master)
      : runner_(runner), productId_(productId), master_(master) {}

  // What the product's writes change, in the order of their statements:
  // the daily averages, the records of each table, the master last.
  std::vector<Change> Changes(const ProductWrites& writes) {
    std::vector<TableWrites> tables;
    Cells days;
    const ProductWrites::Write* master = nullptr;
    for (const ProductWrites::Write& w : writes.Writes()) {
      if (w.target == WriteTarget::DayAverage) {
        days.push_back(&w);
        continue;
      }
      if (w.target == WriteTarget::ProductMaster) {
        master = &w;
        continue;
      }
      const WriteStatement* st = &KindWriting(w.target).statement;
      auto t = std::find_if(tables.begin(), tables.end(), [&](const TableWrites& x) { return x.statement == st; });
      if (t == tables.end()) t = tables.insert(tables.end(), TableWrites{st, {}, {}});
      t->cells.push_back(&w);
    }
    // In the kinds' order, so that the reading query has one text per set
    // of tables, prepared once.
    std::sort(tables.begin(), tables.end(), [](const TableWrites& a, const TableWrites& b) {
      return std::less<const WriteStatement*>()(a.statement, b.statement);
    });
    std::map<std::string, std::vector<Value>> heldDays;
    ReadAll(tables, heldDays);
    std::vector<Change> changes;
    DayChanges(days, heldDays, changes);
    for (const TableWrites& t : tables) TableChanges(t, changes);
    if (master && master_.avg != master->avg)
      changes.push_back({Change::What::Master, nullptr, {}, master->avg, 0, master->row});
    return changes;
  }

 private:
  // One query reads what the product's rows of every table it writes hold,
  // each table through its (PROD_ID, key) index, and the master's average.
  void ReadAll(std::vector<TableWrites>& tables, std::map<std::string, std::vector<Value>>& heldDays) {
    auto key = [](const char* column) {
      return std::string("CAST(") + column + " AS VARCHAR(255) CHARACTER SET NONE)";
    };
    std::string text = "SELECT -2, " + key("PROD_ID") +
                       ", AVG_COST, CAST(NULL AS DOUBLE PRECISION) FROM PRODUCT WHERE PROD_ID = :PROD_ID "
                       "UNION ALL SELECT -1, " +
                       key("CHG_DATE") + ", AVG_COST, CAST(NULL AS DOUBLE PRECISION) FROM " + contract::kDayAvgTable +
                       " WHERE PROD_ID = :PROD_ID ";
    for (std::size_t i = 0; i < tables.size(); ++i) {
      const WriteStatement& st = *tables[i].statement;
      text += "UNION ALL SELECT " + N(i) + ", " + key(st.keyColumn) + ", " + st.costColumn + ", " +
              (st.oldCostColumn ? std::string(st.oldCostColumn) : "CAST(NULL AS DOUBLE PRECISION)") + " FROM " +
              st.table + " WHERE PROD_ID = :PROD_ID ";
    }
    InContext("reading what the product's records hold", [&] {
      runner_.GetConnection().Query(
          text, {{"PROD_ID", productId_}}, [](const std::vector<std::string>&) {},
          [&](std::vector<Value>&& row) {
            const int at = static_cast<int>(row[0].number);
            if (at == -2) {
              if (!row[2].IsNull()) master_.avg = row[2].number;
              return;
            }
            if (row[1].IsNull()) return;  // matches no key
            if (at < 0) {
              heldDays[row[1].AsText().Bytes()].push_back(std::move(row[2]));
              return;
            }
            tables[at].held[std::string(Compared(row[1].AsText().Bytes()))].push_back(
                {std::move(row[2]), std::move(row[3])});
          });
    });
    master_.read = true;
  }

  // True when the cell's statement would change a row (or must run to
  // refuse a value no column holds).
  static bool Changes(const TableWrites& t, const ProductWrites::Write& w) {
    if (!std::isfinite(w.avg) || !std::isfinite(w.oldAvg)) return true;
    const auto it = t.held.find(Compared(w.key.Bytes()));
    if (it == t.held.end()) return false;
    for (const HeldRow& r : it->second)
      if (Differs(r.cost, w.avg) || (t.statement->oldCostColumn && Differs(r.oldCost, w.oldAvg))) return true;
    return false;
  }

  static void TableChanges(const TableWrites& t, std::vector<Change>& changes) {
    // A later cell whose key compares equal to an earlier one's decides
    // the rows they share, as it would written after it.
    Cells changed;
    std::unordered_set<std::string_view> seen;
    for (auto c = t.cells.rbegin(); c != t.cells.rend(); ++c)
      if (seen.insert(Compared((*c)->key.Bytes())).second && Changes(t, **c)) changed.push_back(*c);
    for (auto c = changed.rbegin(); c != changed.rend(); ++c)
      changes.push_back({Change::What::Cell, t.statement, (*c)->key, (*c)->avg, (*c)->oldAvg, (*c)->row});
  }

  // Brings the product's rows of the work table to one row per date with
  // the day's last average, touching only the rows that differ: the dates
  // no longer kept and those with more than one row go, then the rows
  // that differ are updated, then the missing dates inserted.
  static void DayChanges(const Cells& days, std::map<std::string, std::vector<Value>>& held,
                         std::vector<Change>& changes) {
    std::vector<Change> updated, inserted;
    for (const ProductWrites::Write* w : days) {
      const auto it = held.find(w->key.Bytes());
      if (it != held.end()) {
        const std::vector<Value> rows = std::move(it->second);
        held.erase(it);
        if (rows.size() == 1 && !rows[0].IsNull() && rows[0].number == w->avg) continue;
        if (rows.size() == 1) {
          updated.push_back({Change::What::UpdateDay, nullptr, w->key, w->avg, 0, w->row});
          continue;
        }
        if (rows.size() > 1) changes.push_back({Change::What::RemoveDay, nullptr, w->key, 0, 0, kNoRow});
      }
      inserted.push_back({Change::What::InsertDay, nullptr, w->key, w->avg, 0, w->row});
    }
    for (const auto& [date, rows] : held)
      changes.push_back({Change::What::RemoveDay, nullptr, Big5Text(date), 0, 0, kNoRow});
    changes.insert(changes.end(), updated.begin(), updated.end());
    changes.insert(changes.end(), inserted.begin(), inserted.end());
  }

  StatementRunner& runner_;
  const Big5Text& productId_;
  HeldMaster& master_;
};

}  // namespace

void ApplyProductWrites(StatementRunner& runner, const Big5Text& productId, const ProductWrites& writes,
                        std::size_t& failedRow, const std::function<bool()>& stopRequested, HeldMaster& master) {
  master = {};
  const std::vector<Change> changes = ProductWriter(runner, productId, master).Changes(writes);
  SendChanges(runner, productId, changes, failedRow, stopRequested);
}

}  // namespace avgcost
