// The cost change table's numbers as a spreadsheet shows them.
#include <gtest/gtest.h>

#include "app/table_number.h"

namespace avgcost::test {
namespace {

// Checks that TableNumber picks the decimals from the kind of number and the separators from the
// locale, with the same value tried in English and German.
struct NumberCase {
  double value;
  NumberKind kind;
  const char* english;
  const char* german;
};

TEST(TableNumber, DecimalsPerKindAndGroupedThousands) {
  const QLocale english(QLocale::English, QLocale::UnitedStates), german(QLocale::German, QLocale::Germany);
  // Costs keep three decimals and values two, padded with zeros; quantities show up to three and
  // drop the rest, so 2.5 stays 2.5. A cost of -0.0005 rounds away from zero to -0.001.
  const NumberCase cases[] = {
      {1234.5, NumberKind::Cost, "1,234.500", "1.234,500"},
      {6, NumberKind::Cost, "6.000", "6,000"},
      {-0.0005, NumberKind::Cost, "-0.001", "-0,001"},
      {-12345.678, NumberKind::Value, "-12,345.68", "-12.345,68"},
      {20, NumberKind::Value, "20.00", "20,00"},
      {12000, NumberKind::Quantity, "12,000", "12.000"},
      {2.5, NumberKind::Quantity, "2.5", "2,5"},
      {0.1234, NumberKind::Quantity, "0.123", "0,123"},
      {4478, NumberKind::Count, "4,478", "4.478"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.english);
    EXPECT_EQ(TableNumber(c.value, c.kind, english).toStdString(), c.english);
    EXPECT_EQ(TableNumber(c.value, c.kind, german).toStdString(), c.german);
  }
}

}  // namespace
}  // namespace avgcost::test
