#include "engine/product_writes.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <string_view>
#include <unordered_set>

#include "db/db_error.h"
#include "db/schema_contract.h"
#include "db/value.h"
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

// At most this many cells go in one statement. A bundle is sent at the
// power of two at or above its size, the last cell repeated, so each
// table has a handful of statement texts.
constexpr std::size_t kBundleCells = 64;

// A key as the database compares it: trailing blanks do not count.
std::string_view Compared(std::string_view key) {
  while (!key.empty() && key.back() == ' ') key.remove_suffix(1);
  return key;
}

// `is distinct from`, for a stored double and the value to write.
bool Differs(const Value& held, double value) { return held.IsNull() || held.number != value; }

std::string N(std::size_t i) { return std::to_string(i); }

// The padded size a bundle of `n` cells is sent at.
std::size_t BundleSize(std::size_t n) { return std::bit_ceil(n); }

// "CASE key WHEN :K0 THEN CAST(:C0 AS DOUBLE PRECISION) ... END" over the bundle.
std::string ValueByKey(const char* keyColumn, char prefix, std::size_t size) {
  std::string s = std::string("CASE ") + keyColumn;
  for (std::size_t i = 0; i < size; ++i)
    s += " WHEN :K" + N(i) + " THEN CAST(:" + prefix + N(i) + " AS DOUBLE PRECISION)";
  return s + " END";
}

std::string KeyList(std::size_t size) {
  std::string s;
  for (std::size_t i = 0; i < size; ++i) s += (i ? ", :K" : ":K") + N(i);
  return s;
}

// One statement for a bundle of one table's cells: each row of the product
// whose key is one of the bundle's takes its key's values, and a row that
// already holds them is left alone. The repeated cells that pad a bundle
// fold into one by the UNION.
Lines BundleText(const WriteStatement& st, std::size_t size) {
  Lines lines{std::string("MERGE INTO ") + st.table + " T USING ("};
  for (std::size_t i = 0; i < size; ++i)
    lines.push_back(std::string(i ? "UNION " : "") + "SELECT CAST(:K" + N(i) +
                    " AS VARCHAR(255) CHARACTER SET NONE) K, CAST(:C" + N(i) + " AS DOUBLE PRECISION) C" +
                    (st.oldCostColumn ? ", CAST(:O" + N(i) + " AS DOUBLE PRECISION) O" : "") + " FROM RDB$DATABASE");
  lines.push_back(std::string(") S ON T.PROD_ID = :PROD_ID AND T.") + st.keyColumn + " = S.K");
  std::string changes = std::string("T.") + st.costColumn + " IS DISTINCT FROM S.C";
  std::string sets = std::string(st.costColumn) + " = S.C";
  if (st.oldCostColumn) {
    changes = std::string("(T.") + st.oldCostColumn + " IS DISTINCT FROM S.O OR " + changes + ")";
    sets = std::string(st.oldCostColumn) + " = S.O, " + sets;
  }
  lines.push_back("WHEN MATCHED AND " + changes + " THEN UPDATE SET " + sets);
  return lines;
}

Params BundleParams(const WriteStatement& st, const Big5Text& productId, const Cells& cells, std::size_t from,
                    std::size_t count) {
  const std::size_t size = BundleSize(count);
  Params params{{"PROD_ID", productId}};
  for (std::size_t i = 0; i < size; ++i) {
    const ProductWrites::Write& w = *cells[from + std::min(i, count - 1)];
    params.push_back({"K" + N(i), w.key});
    params.push_back({"C" + N(i), w.avg});
    if (st.oldCostColumn) params.push_back({"O" + N(i), w.oldAvg});
  }
  return params;
}

// The statement of one cell, as the cell-by-cell writer sends it.
void WriteCell(StatementRunner& runner, const WriteStatement& st, const Big5Text& productId,
               const ProductWrites::Write& w) {
  const std::string table = st.table;
  if (st.shape == WriteStatement::Shape::History) {
    const std::string cost = st.costColumn;
    runner.Execute({"update " + table + " set " + cost + " = :a_cost ",
                    std::string("  where prod_id = :prod_id  and ") + st.keyColumn + " = :bill_date ",
                    "  and " + cost + " is distinct from :a_cost "},
                   {{"a_cost", w.avg}, {"prod_id", productId}, {"bill_date", w.key}});
  } else if (st.oldCostColumn) {
    runner.Execute(
        {"UPDATE " + table + " SET O_AVG=:O_AVG, N_AVG = :AVG_COST ", " WHERE PROD_ID = :PROD_ID ",
         " AND KEYINTIME = :KEYINTIME ", " AND (O_AVG IS DISTINCT FROM :O_AVG OR N_AVG IS DISTINCT FROM :AVG_COST) "},
        {{"O_AVG", w.oldAvg}, {"AVG_COST", w.avg}, {"PROD_ID", productId}, {"KEYINTIME", w.key}});
  } else {
    runner.Execute({"UPDATE " + table + " SET N_AVG = :AVG_COST ", " WHERE PROD_ID = :PROD_ID ",
                    " AND KEYINTIME = :KEYINTIME ", " AND N_AVG IS DISTINCT FROM :AVG_COST "},
                   {{"AVG_COST", w.avg}, {"PROD_ID", productId}, {"KEYINTIME", w.key}});
  }
}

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
  ProductWriter(StatementRunner& runner, const Big5Text& productId, std::size_t& failedRow,
                const std::function<bool()>& stopRequested)
      : runner_(runner), productId_(productId), failedRow_(failedRow), stopRequested_(stopRequested) {}

  void Apply(const ProductWrites& writes) {
    std::vector<TableWrites> tables;
    Cells days;
    for (const ProductWrites::Write& w : writes.Writes()) {
      if (w.target == WriteTarget::DayAverage) {
        days.push_back(&w);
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
    SyncDays(days, heldDays);
    for (TableWrites& t : tables) WriteTable(t);
  }

 private:
  // One query reads what the product's rows of every table it writes hold,
  // each table through its (PROD_ID, key) index.
  void ReadAll(std::vector<TableWrites>& tables, std::map<std::string, std::vector<Value>>& heldDays) {
    auto key = [](const char* column) {
      return std::string("CAST(") + column + " AS VARCHAR(255) CHARACTER SET NONE)";
    };
    std::string text = "SELECT -1, " + key("CHG_DATE") + ", AVG_COST, CAST(NULL AS DOUBLE PRECISION) FROM " +
                       contract::kDayAvgTable + " WHERE PROD_ID = :PROD_ID ";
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
            if (row[1].IsNull()) return;  // matches no key
            const int at = static_cast<int>(row[0].number);
            if (at < 0) {
              heldDays[row[1].AsText().Bytes()].push_back(std::move(row[2]));
              return;
            }
            tables[at].held[std::string(Compared(row[1].AsText().Bytes()))].push_back(
                {std::move(row[2]), std::move(row[3])});
          });
    });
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

  void WriteTable(const TableWrites& t) {
    // A later cell whose key compares equal to an earlier one's decides
    // the rows they share, as it would written after it.
    Cells changed;
    std::unordered_set<std::string_view> seen;
    for (auto c = t.cells.rbegin(); c != t.cells.rend(); ++c)
      if (seen.insert(Compared((*c)->key.Bytes())).second && Changes(t, **c)) changed.push_back(*c);
    std::reverse(changed.begin(), changed.end());
    const WriteStatement& st = *t.statement;
    for (std::size_t from = 0; from < changed.size(); from += kBundleCells) {
      if (stopRequested_()) throw WritesStopped{};
      const std::size_t count = std::min(kBundleCells, changed.size() - from);
      failedRow_ = changed[from]->row;
      try {
        InWriteStep(st.context, [&] {
          runner_.Execute(BundleText(st, BundleSize(count)), BundleParams(st, productId_, changed, from, count));
        });
      } catch (const DbError& e) {
        if (e.Category() == ErrorCategory::Cancelled || e.Category() == ErrorCategory::ConnectionLost) throw;
        // The bundle left nothing behind: its cells one by one find the
        // row whose write fails, and raise its own error.
        for (std::size_t i = from; i < from + count; ++i) {
          if (stopRequested_()) throw WritesStopped{};
          failedRow_ = changed[i]->row;
          InWriteStep(st.context, [&] { WriteCell(runner_, st, productId_, *changed[i]); });
        }
      }
    }
  }

  // Brings the product's rows of the work table to one row per date with
  // the day's last average, touching only the rows that differ.
  void SyncDays(const Cells& days, std::map<std::string, std::vector<Value>>& held) {
    std::vector<Big5Text> removed;
    Cells updated, inserted;
    for (const ProductWrites::Write* w : days) {
      const auto it = held.find(w->key.Bytes());
      if (it != held.end()) {
        const std::vector<Value> rows = std::move(it->second);
        held.erase(it);
        if (rows.size() == 1 && !rows[0].IsNull() && rows[0].number == w->avg) continue;
        if (rows.size() == 1) {
          updated.push_back(w);
          continue;
        }
        if (rows.size() > 1) removed.push_back(w->key);
      }
      inserted.push_back(w);
    }
    for (const auto& [date, rows] : held) removed.push_back(Big5Text(date));
    const std::string table = contract::kDayAvgTable;
    InWriteStep("writing the daily average", [&] {
      failedRow_ = kNoRow;
      for (std::size_t from = 0; from < removed.size(); from += kBundleCells) {
        if (stopRequested_()) throw WritesStopped{};
        const std::size_t count = std::min(kBundleCells, removed.size() - from), size = BundleSize(count);
        Params params{{"PROD_ID", productId_}};
        for (std::size_t i = 0; i < size; ++i) params.push_back({"K" + N(i), removed[from + std::min(i, count - 1)]});
        runner_.Execute({"DELETE FROM " + table + " WHERE PROD_ID = :PROD_ID AND CHG_DATE IN (" + KeyList(size) + ")"},
                        params);
      }
      SendDays(updated, [&](std::size_t size) -> Lines {
        return {"UPDATE " + table + " SET AVG_COST = " + ValueByKey("CHG_DATE", 'C', size),
                " WHERE PROD_ID = :PROD_ID AND CHG_DATE IN (" + KeyList(size) + ")"};
      });
      SendDays(inserted, [&](std::size_t size) -> Lines {
        Lines lines{"INSERT INTO " + table + " (PROD_ID, CHG_DATE, AVG_COST)"};
        for (std::size_t i = 0; i < size; ++i)
          lines.push_back(std::string(i ? "UNION ALL " : "") + "SELECT CAST(:PROD_ID AS VARCHAR(20)), CAST(:K" + N(i) +
                          " AS VARCHAR(10)), CAST(:C" + N(i) + " AS DOUBLE PRECISION) FROM RDB$DATABASE");
        return lines;
      });
      failedRow_ = kNoRow;
    });
  }

  // Sends the day cells by bundles of the statement `text` makes for a
  // size. A repeated date would insert a second row, so rather than padded
  // the cells go by powers of two: 37 of them as 32, 4 and 1.
  template <class Text>
  void SendDays(const Cells& cells, Text text) {
    for (std::size_t from = 0, count = 0; from < cells.size(); from += count) {
      if (stopRequested_()) throw WritesStopped{};
      count = std::bit_floor(std::min(kBundleCells, cells.size() - from));
      Params params{{"PROD_ID", productId_}};
      for (std::size_t i = 0; i < count; ++i) {
        params.push_back({"K" + N(i), cells[from + i]->key});
        params.push_back({"C" + N(i), cells[from + i]->avg});
      }
      failedRow_ = cells[from]->row;
      runner_.Execute(text(count), params);
    }
  }

  StatementRunner& runner_;
  const Big5Text& productId_;
  std::size_t& failedRow_;
  const std::function<bool()>& stopRequested_;
};

}  // namespace

void ApplyProductWrites(StatementRunner& runner, const Big5Text& productId, const ProductWrites& writes,
                        std::size_t& failedRow, const std::function<bool()>& stopRequested) {
  ProductWriter(runner, productId, failedRow, stopRequested).Apply(writes);
}

}  // namespace avgcost
