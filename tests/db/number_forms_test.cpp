// Conversions of the database layer: the log's number form,
// numbers read from text, named parameters and Big5.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <type_traits>

#include "db/db_error.h"
#include "db/named_parameters.h"
#include "db/number_text.h"
#include "db/statement_runner.h"
#include "db/value.h"
#include "settings/big5.h"
#include "support/test_database.h"

namespace avgcost {
namespace {

TEST(GeneralNumberText, FifteenDigitsNoTrailingZeros) {
  struct Case {
    double in;
    const char* out;
  } cases[] = {{12.346, "12.346"},
               {12.5, "12.5"},
               {0, "0"},
               {-0.0, "0"},
               {1234.5, "1234.5"},
               {100, "100"},
               {-2, "-2"},
               {0.1 + 0.2, "0.3"},
               {1e20, "1E20"},
               {0.00001, "1E-5"},
               {1234567.125, "1234567.125"}};
  for (const auto& c : cases) EXPECT_EQ(GeneralNumberText(c.in), c.out) << c.in;
}

TEST(ParseDecimalNumber, OnlyDecimalNumbersAreNumbers) {
  struct Case {
    const char* in;
    std::optional<double> out;
  } cases[] = {
      {"12.5", 12.5},
      {"  -3", -3},
      {"+4.", 4},
      {".25", 0.25},
      {"1e3", 1000},
      {"2.5E-2  ", 0.025},
      {"\t7", 7},
      {"-0", -0.0},
      {"", std::nullopt},
      {"  ", std::nullopt},
      {"nan", std::nullopt},
      {"NaN(1)", std::nullopt},
      {"inf", std::nullopt},
      {"-INF", std::nullopt},
      {"infinity", std::nullopt},
      {"Infinity", std::nullopt},
      {"0x1A", std::nullopt},
      {"0x1p3", std::nullopt},
      {"-0X10", std::nullopt},
      {"1e", std::nullopt},
      {"1e400", std::nullopt},
      {"1e-400", std::nullopt},
      {"1,5", std::nullopt},
      {"12abc", std::nullopt},
      {".", std::nullopt},
      {"+-1", std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(ParseDecimalNumber(c.in), c.out) << '"' << c.in << '"';
}

// Texts stored in a real column, read back as numbers by the runner.
TEST(ParseDecimalNumber, ATextColumnHoldingANonDecimalIsNotANumber) {
  test::TestDatabase db;
  StatementRunner runner(db.Conn());
  for (const char* text : {"nan", "inf", "-infinity", "0x10"}) {
    runner.Query({"SELECT CAST(:T AS VARCHAR(20)) AS N FROM RDB$DATABASE"}, {{"T", Big5Text(text)}});
    EXPECT_THROW(runner.FieldValue("N"), DbError) << text;
  }
  runner.Query({"SELECT CAST(:T AS CHAR(12)) AS N FROM RDB$DATABASE"}, {{"T", Big5Text("17.933")}});
  EXPECT_EQ(runner.FieldValue("N"), 17.933);  // CHAR pads with blanks
}

TEST(NamedParameters, MarkersOutsideQuotesAndCommentsOnly) {
  auto p =
      ToPositional("select ':A', \"x:y\" from t -- :C\r\n where a = :prod_id and b=:Prod_Id and c = :X1 /* :D */ :");
  EXPECT_EQ(p.text, "select ':A', \"x:y\" from t -- :C\r\n where a = ? and b=? and c = ? /* :D */ :");
  EXPECT_EQ(p.names, (std::vector<std::string>{"PROD_ID", "PROD_ID", "X1"}));
  auto escaped = ToPositional("select 'it''s :not' from t where a=:YES");
  EXPECT_EQ(escaped.names, std::vector<std::string>{"YES"});
}

TEST(NamedParameters, AnExecuteBlockHasMarkersInItsParameterListOnly) {
  auto block = ToPositional(
      " execute\r\n block (A VARCHAR(10) = :A, \"B)\" DOUBLE PRECISION = :b) AS BEGIN UPDATE T SET X = :B WHERE Y = :A; "
      "END");
  EXPECT_EQ(
      block.text,
      " execute\r\n block (A VARCHAR(10) = ?, \"B)\" DOUBLE PRECISION = ?) AS BEGIN UPDATE T SET X = :B WHERE Y = "
      ":A; END");
  EXPECT_EQ(block.names, (std::vector<std::string>{"A", "B"}));
  EXPECT_TRUE(ToPositional("EXECUTE BLOCK AS DECLARE N INT; BEGIN N = :N; END").names.empty());
}

// UTF-8 text cannot pass for database bytes, nor database bytes for text
// to show: each way goes through ToBig5 or FromBig5, or says Big5Text.
static_assert(!std::is_convertible_v<std::string, Big5Text>);
static_assert(!std::is_convertible_v<const char*, Big5Text>);
static_assert(!std::is_convertible_v<Big5Text, std::string>);
static_assert(!std::is_constructible_v<ParamValue, const char*>);
static_assert(!std::is_constructible_v<ParamValue, std::string>);

TEST(Big5, RoundTripsAndReplacesInvalidBytes) {
  Big5Text big5 = ToBig5("進貨退回");
  EXPECT_EQ(big5.size(), 8u);
  EXPECT_EQ(FromBig5(big5), "進貨退回");
  EXPECT_EQ(FromBig5(Big5Text("A\xFF"
                              "B")),
            "A\xEF\xBF\xBD"
            "B");
  EXPECT_EQ(FromBig5(Big5Text(std::string("\xB6\xB6", 1))), "\xEF\xBF\xBD");  // a lead byte cut off
  EXPECT_THROW(ToBig5("😀"), std::runtime_error);
}

}  // namespace
}  // namespace avgcost
