#include <gtest/gtest.h>

#include <QTest>

#include "app/masked_date_edit.h"

namespace avgcost {
namespace {

TEST(MaskedDateEdit, EmptyEditIsTheMaskWithBlanks) {
  MaskedDateEdit edit;
  EXPECT_EQ(edit.MaskText(), QStringLiteral("    /  /  "));
  EXPECT_EQ(edit.displayText(), QStringLiteral("____/__/__"));
  EXPECT_EQ(edit.maxLength(), 10);
  EXPECT_FALSE(edit.IsComplete());
}

struct PlacedCase {
  const char* given;
  const char* maskText;
};

// Whatever Bill.ini holds is put place by place; blanks stay blanks where
// they are, nothing shifts.
TEST(MaskedDateEdit, SetMaskTextKeepsEveryPlace) {
  const PlacedCase cases[] = {
      {"2024/06/30", "2024/06/30"}, {"    /  /  ", "    /  /  "}, {"", "    /  /  "},
      {"2024/6 /3 ", "2024/6 /3 "}, {" 024/06/30", " 024/06/30"}, {"2024/ 6/ 1", "2024/ 6/ 1"},
      {"2024/06/30xyz", "2024/06/30"}, {"abcd/ef/gh", "    /  /  "},
  };
  for (const auto& c : cases) {
    MaskedDateEdit edit;
    edit.SetMaskText(QString::fromUtf8(c.given));
    EXPECT_EQ(edit.MaskText(), QString::fromUtf8(c.maskText)) << "given '" << c.given << "'";
  }
}

struct TypedCase {
  const char* keys;
  const char* maskText;
  bool complete;
};

TEST(MaskedDateEdit, TypingFillsThePlacesAndSkipsTheSlashes) {
  const TypedCase cases[] = {
      {"20240630", "2024/06/30", true},
      {"2024", "2024/  /  ", true},
      {"202", "202 /  /  ", false},
      {"20246", "2024/6 /  ", true},
      {"2024/06/30", "2024/06/30", true},
      {"ab2024", "2024/  /  ", true},
  };
  for (const auto& c : cases) {
    MaskedDateEdit edit;
    edit.setFocus();
    edit.setCursorPosition(0);
    QTest::keyClicks(&edit, QString::fromUtf8(c.keys));
    EXPECT_EQ(edit.MaskText(), QString::fromUtf8(c.maskText)) << "typed '" << c.keys << "'";
    EXPECT_EQ(edit.IsComplete(), c.complete) << "typed '" << c.keys << "'";
  }
}

TEST(MaskedDateEdit, ClearingAPlaceLeavesABlankThere) {
  MaskedDateEdit edit;
  edit.SetMaskText(QStringLiteral("2024/06/30"));
  edit.setCursorPosition(6);  // after "2024/0"
  QTest::keyClick(&edit, Qt::Key_Backspace);
  EXPECT_EQ(edit.MaskText(), QStringLiteral("2024/ 6/30"));
}

}  // namespace
}  // namespace avgcost
