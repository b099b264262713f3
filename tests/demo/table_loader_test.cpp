// The demo's rows once went in as SQL literals and now go in as
// parameters; a row must hold what its literals held: the same bytes, the
// same numbers to the bit, the same nulls.
#include <gtest/gtest.h>

#include <bit>
#include <charconv>
#include <cstdint>
#include <string>
#include <vector>

#include "demo/literal_number.h"
#include "demo/table_loader.h"
#include "settings/big5.h"
#include "support/test_database.h"

namespace avgcost::demo {
namespace {

std::string Literal(double value, int decimals) {
  char text[64];
  return std::string(text, std::to_chars(text, text + sizeof text, value, std::chars_format::fixed, decimals).ptr);
}

std::string Shown(const Value& value) {
  if (value.IsNull()) return "<null>";
  if (value.kind == Value::Kind::Text) return "'" + value.text.Bytes() + "'";
  return std::to_string(std::bit_cast<std::uint64_t>(value.number));
}

TEST(TableLoader, RowsHoldWhatTheirLiteralsHeld) {
  test::TestDatabase db;
  // 1.115 is 1.11 as a two-place text but 1.12 as 1.115 * 100 rounded.
  const double amounts[] = {1.115, 3 * 1.115, 2.675, 0.1, 123456.785, 0};
  const double quantities[] = {-2, -0.0, 12, 1, 7, 0};
  TableRows rows{"INSTORAGE_SUB", {"MASTERBILLID", "FLAG", "QTY", "NET_COST", "ADD_COST"}, {}, true};
  for (int i = 0; i < 6; ++i) {
    const std::string bill(1, static_cast<char>('A' + i));
    rows.cells.push_back(Value::FromText(Big5Text(bill)));
    rows.cells.push_back(Value::FromText(ToBig5("進貨")));
    rows.cells.push_back(Value::FromNumber(LiteralNumber(quantities[i], 0)));
    rows.cells.push_back(Value::FromNumber(LiteralNumber(amounts[i], 2)));
    rows.cells.push_back(i % 2 ? Value::Null() : Value::FromNumber(LiteralNumber(amounts[i] / 7, 2)));
    db.Exec("INSERT INTO INSTORAGEBK_SUB (MASTERBILLID, FLAG, QTY, NET_COST, ADD_COST) VALUES ('" + bill +
            "', '進貨', " + Literal(quantities[i], 0) + ", " + Literal(amounts[i], 2) + ", " +
            (i % 2 ? "NULL" : Literal(amounts[i] / 7, 2)) + ")");
  }
  {
    TableLoader loader(db.Settings());
    loader.Load(rows);
    loader.Finish();
  }

  const std::string columns = "MASTERBILLID, FLAG, QTY, NET_COST, ADD_COST";
  const auto loaded = db.Rows("SELECT " + columns + " FROM INSTORAGE_SUB ORDER BY MASTERBILLID");
  const auto written = db.Rows("SELECT " + columns + " FROM INSTORAGEBK_SUB ORDER BY MASTERBILLID");
  ASSERT_EQ(loaded.size(), 6u);
  ASSERT_EQ(written.size(), 6u);
  for (std::size_t r = 0; r < loaded.size(); ++r)
    for (std::size_t c = 0; c < loaded[r].size(); ++c)
      EXPECT_EQ(Shown(loaded[r][c]), Shown(written[r][c])) << "row " << r << ", column " << c;
}

}  // namespace
}  // namespace avgcost::demo
