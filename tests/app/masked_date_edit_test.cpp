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
  bool acceptable;  // the year's four places are required, the rest optional
};

TEST(MaskedDateEdit, TypingFillsThePlacesAndSkipsTheSlashes) {
  const TypedCase cases[] = {
      {"20240630", "2024/06/30", true, true},
      {"2024", "2024/  /  ", true, true},
      {"202", "202 /  /  ", false, false},
      {"2", "2   /  /  ", false, false},
      {"", "    /  /  ", false, true},
      {"20246", "2024/6 /  ", true, true},
      {"2024/06/30", "2024/06/30", true, true},
      {"ab2024", "2024/  /  ", true, true},
  };
  for (const auto& c : cases) {
    MaskedDateEdit edit;
    edit.setFocus();
    edit.setCursorPosition(0);
    QTest::keyClicks(&edit, QString::fromUtf8(c.keys));
    EXPECT_EQ(edit.MaskText(), QString::fromUtf8(c.maskText)) << "typed '" << c.keys << "'";
    EXPECT_EQ(edit.IsComplete(), c.complete) << "typed '" << c.keys << "'";
    EXPECT_EQ(edit.hasAcceptableInput(), c.acceptable) << "typed '" << c.keys << "'";
    EXPECT_EQ(edit.IsAcceptable(), c.acceptable) << "typed '" << c.keys << "'";
  }
}

// A text read back with a blank in the year keeps its places but is no
// date; leaving the edit so marks it until the year is whole again.
TEST(MaskedDateEdit, ABlankInTheYearIsKeptButNotAcceptable) {
  MaskedDateEdit edit;
  edit.SetMaskText(QStringLiteral(" 024/06/30"));
  EXPECT_EQ(edit.MaskText(), QStringLiteral(" 024/06/30"));
  EXPECT_FALSE(edit.hasAcceptableInput());
  EXPECT_FALSE(edit.MarkedIncomplete());
  edit.MarkIncomplete();
  EXPECT_TRUE(edit.MarkedIncomplete());
  EXPECT_EQ(edit.palette().color(QPalette::Text), QColor(Qt::red));
  edit.SetMaskText(QStringLiteral("2024/06/30"));
  EXPECT_FALSE(edit.MarkedIncomplete());
  EXPECT_TRUE(edit.hasAcceptableInput());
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
