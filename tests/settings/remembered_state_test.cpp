/*
 * Checks how the stocktake date text and its check box are kept in the [FormAvgCostReSet] section
 * of Bill.ini, as MaskEdit2 and CheckBox3. Most tests write a file, load or save the state and
 * compare the exact bytes or fields, because the file also holds sections and keys that must
 * survive a save. Hand-edited dates go through PlaceStocktakeText, which either fits them to the
 * edit's places or gives nothing; loading then leaves the date empty and hands over the found text
 * separately.
 */
#include "settings/remembered_state.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "temp_folder.h"

namespace avgcost {
namespace {

using testing::ReadBytes;
using testing::TempFolder;
using testing::WriteBytes;

// dir_ must be declared before file_, whose initializer uses it. Bill.ini itself is not created
// here, so each test starts without one.
class BillIni : public ::testing::Test {
 protected:
  TempFolder dir_;
  std::filesystem::path file_ = dir_ / "Bill.ini";
};

TEST_F(BillIni, MissingFileSectionOrKeyReadsAsDefaults) {
  // The "<no file>" case must stay first: the file written by a later case remains for the rest of
  // the loop. The other two hold the right keys in the wrong section, and the right section with
  // neighbouring key names.
  for (const std::string content : {"<no file>", "[Other]\nMaskEdit2=2024/01/01\nCheckBox3=1\n",
                                    "[FormAvgCostReSet]\nMaskEdit1=2024/01/01\nCheckBox2=1\n"}) {
    SCOPED_TRACE(content);
    if (content != "<no file>") WriteBytes(file_, content);
    const RememberedState state = LoadRememberedState(file_);
    EXPECT_EQ(state.stocktakeText, "");
    EXPECT_FALSE(state.stocktakeOn);
  }
}

TEST_F(BillIni, SaveCreatesTheFileAndLoadGivesBackTheEditTextBlanksIncluded) {
  for (const RememberedState& saved : {RememberedState{"    /  /  ", false}, RememberedState{"2024/06/30", true},
                                      RememberedState{"2024/  /  ", true}, RememberedState{"", false}}) {
    SCOPED_TRACE("\"" + saved.stocktakeText + "\"");
    // Without this the second state would edit the file left by the first, and creation would be
    // tested only once.
    std::filesystem::remove(file_);
    SaveRememberedState(file_, saved);
    EXPECT_EQ(ReadBytes(file_), "[FormAvgCostReSet]\r\nMaskEdit2=" + saved.stocktakeText + "\r\nCheckBox3=" +
                                    (saved.stocktakeOn ? "1" : "0") + "\r\n");
    const RememberedState loaded = LoadRememberedState(file_);
    EXPECT_EQ(loaded.stocktakeText, saved.stocktakeText);
    EXPECT_EQ(loaded.stocktakeOn, saved.stocktakeOn);
  }
}

// Section and keys are matched in lower case and keep that spelling. In "checkbox3 = 1" the blank
// before '=' stays and the one after it goes with the old value, giving "checkbox3 =0".
TEST_F(BillIni, SaveChangesOnlyTheTwoValues) {
  // Another program's section in Big5 (門市 / 中文), comments, a key the
  // window does not own, LF line ends and no final newline.
  const std::string foreign = "[\xAA\xF9\xA5\xAB]\n;\xA4\xA4\xA4\xE5 comment\nTitle=\xA4\xA4\xA4\xE5\n\n";
  WriteBytes(file_, foreign +
                        "[formavgcostreset]\n"
                        "checkbox3 = 1\n"
                        "Left=10\n"
                        "MaskEdit2=2024/06/30\n"
                        "[Last]\n"
                        "x=1");
  SaveRememberedState(file_, {"    /  /  ", false});
  EXPECT_EQ(ReadBytes(file_), foreign +
                                  "[formavgcostreset]\n"
                                  "checkbox3 =0\n"
                                  "Left=10\n"
                                  "MaskEdit2=    /  /  \n"
                                  "[Last]\n"
                                  "x=1");
}

// MaskEdit2 is added below Left=10 and CheckBox3 below that, both ahead of the blank line that
// separates the next section.
TEST_F(BillIni, SaveAddsMissingKeysAfterTheSectionsKeys) {
  WriteBytes(file_, "[FormAvgCostReSet]\r\nLeft=10\r\n\r\n[Other]\r\nk=\xA4\xA4\r\n");
  SaveRememberedState(file_, {"2024/06/30", true});
  EXPECT_EQ(ReadBytes(file_),
            "[FormAvgCostReSet]\r\nLeft=10\r\nMaskEdit2=2024/06/30\r\nCheckBox3=1\r\n\r\n[Other]\r\nk=\xA4\xA4\r\n");
}

// The whole trimmed value has to be a number: " 7 " counts as 7, while "1.0" is not read as 1 and
// leaves the box unchecked.
TEST_F(BillIni, CheckBox3IsCheckedByAnyWholeNumberButZero) {
  const struct {
    const char* text;
    bool checked;
  } cases[] = {{"1", true}, {"2", true}, {"-1", true}, {" 7 ", true}, {"0", false},
               {"abc", false}, {"", false}, {"1.0", false}, {"true", false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    WriteBytes(file_, std::string("[FormAvgCostReSet]\r\nCheckBox3=") + c.text + "\r\n");
    EXPECT_EQ(LoadRememberedState(file_).stocktakeOn, c.checked);
  }
}

TEST_F(BillIni, MaskEdit2IsReadUntrimmedWithoutTheLineEnd) {
  WriteBytes(file_, "[FormAvgCostReSet]\r\nMaskEdit2=    /  /  \r\nCheckBox3=1");
  const RememberedState state = LoadRememberedState(file_);
  EXPECT_EQ(state.stocktakeText, "    /  /  ");
  EXPECT_TRUE(state.stocktakeOn);
}

// Hand-edited values: blanks around them are dropped as INI readers do, and
// a date is never reshaped into other places.
TEST(PlaceStocktakeText, KeepsTheEditsPlacesOrGivesNothing) {
  // An empty result means a date left blank; std::nullopt means text that the edit cannot hold.
  const struct {
    const char* value;
    std::optional<std::string> placed;
  } cases[] = {
      // The edit's own text, exactly.
      {"2024/06/30", "2024/06/30"}, {"    /  /  ", "    /  /  "}, {"2024/  /  ", "2024/  /  "},
      {"2024/ 6/30", "2024/ 6/30"}, {"", ""},
      // Blanks around the value.
      {" 2024/06/30", "2024/06/30"}, {"2024/06/30 \t", "2024/06/30"}, {"  /  /  ", ""}, {"   ", ""},
      {" 2024/  /", "2024/  /  "},
      // Month and day of one digit keep their digits in order.
      {"2024/6/30", "2024/06/30"}, {"2024/6/3", "2024/06/03"}, {" 2024/12/5 ", "2024/12/05"}, {"2024//", "2024/  /  "},
      // No date the edit can hold.
      {"2024-06-30", std::nullopt}, {"30/06/2024", std::nullopt}, {"24/6/30", std::nullopt},
      {"2024/006/30", std::nullopt}, {"2024/06/30/1", std::nullopt}, {"20240630", std::nullopt},
      {"2024/O6/30", std::nullopt}, {"\xA4\xA4/06/30", std::nullopt},
  };
  // The places are four for the year and two each for month and day. "2024/6/3" is padded with
  // zeros to "2024/06/03", and the missing parts of " 2024/  /" become blanks, giving "2024/  /
  // ". A part with too many digits, as in "2024/006/30", is refused rather than cut.
  for (const auto& c : cases) EXPECT_EQ(PlaceStocktakeText(c.value), c.placed) << '"' << c.value << '"';
}

TEST_F(BillIni, AHandEditedDateIsPlacedOrSetAsideNeverReshaped) {
  WriteBytes(file_, "[FormAvgCostReSet]\r\nMaskEdit2 = 2024/06/30\r\nCheckBox3 = 1\r\n");
  RememberedState state = LoadRememberedState(file_);
  EXPECT_EQ(state.stocktakeText, "2024/06/30");
  EXPECT_EQ(state.unreadStocktakeText, "");
  EXPECT_TRUE(state.stocktakeOn);

  WriteBytes(file_, "[FormAvgCostReSet]\r\nMaskEdit2=2024/6/30\r\n");
  EXPECT_EQ(LoadRememberedState(file_).stocktakeText, "2024/06/30");

  // Dots do not separate the parts, so the date is set aside with its leading blank intact. The
  // check box is read independently and stays on, so a caller can meet a checked box with no date.
  WriteBytes(file_, "[FormAvgCostReSet]\r\nMaskEdit2= 30.06.2024\r\nCheckBox3=1\r\n");
  state = LoadRememberedState(file_);
  EXPECT_EQ(state.stocktakeText, "");
  EXPECT_EQ(state.unreadStocktakeText, " 30.06.2024");  // as found, for the log
  EXPECT_TRUE(state.stocktakeOn);
}

}  // namespace
}  // namespace avgcost
