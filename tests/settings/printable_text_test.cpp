// Text from the database shown as a line: no control character passes.
#include "settings/printable_text.h"

#include <gtest/gtest.h>

namespace avgcost {
namespace {

TEST(PrintableText, NoControlCharacterPasses) {
  const std::pair<std::string, std::string> cases[] = {
      {"P1重置OK..5\t", "P1重置OK..5\t"},
      {"P\x1B[31mred\x1B[0m", "P\\x1B[31mred\\x1B[0m"},
      {"P1\n成本重置完成...!\r", "P1\\n成本重置完成...!\\r"},
      {std::string("a\0b\x7F", 4), "a\\x00b\\x7F"},
      {"\xC2\x9B" "2J \xC2\x85 \xC2\xA0", "\\u009B2J \\u0085 \xC2\xA0"},  // C1 escaped; U+00A0 is text
      {"\x9B" "2J \xFF \xC2", "\\x9B2J \\xFF \\xC2"},                      // no UTF-8 character
  };
  for (const auto& [text, shown] : cases) EXPECT_EQ(PrintableText(text), shown);
  EXPECT_EQ(PrintableText("one\ntwo\x1B", "\n    "), "one\n    two\\x1B");
}

}  // namespace
}  // namespace avgcost
