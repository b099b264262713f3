#include "settings/remembered_state.h"

#include <gtest/gtest.h>

#include <string>

#include "temp_folder.h"

namespace avgcost {
namespace {

using testing::ReadBytes;
using testing::TempFolder;
using testing::WriteBytes;

class BillIni : public ::testing::Test {
 protected:
  TempFolder dir_;
  std::filesystem::path file_ = dir_ / "Bill.ini";
};

TEST_F(BillIni, MissingFileSectionOrKeyReadsAsDefaults) {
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
    std::filesystem::remove(file_);
    SaveRememberedState(file_, saved);
    EXPECT_EQ(ReadBytes(file_), "[FormAvgCostReSet]\r\nMaskEdit2=" + saved.stocktakeText + "\r\nCheckBox3=" +
                                    (saved.stocktakeOn ? "1" : "0") + "\r\n");
    const RememberedState loaded = LoadRememberedState(file_);
    EXPECT_EQ(loaded.stocktakeText, saved.stocktakeText);
    EXPECT_EQ(loaded.stocktakeOn, saved.stocktakeOn);
  }
}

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

TEST_F(BillIni, SaveAddsMissingKeysAfterTheSectionsKeys) {
  WriteBytes(file_, "[FormAvgCostReSet]\r\nLeft=10\r\n\r\n[Other]\r\nk=\xA4\xA4\r\n");
  SaveRememberedState(file_, {"2024/06/30", true});
  EXPECT_EQ(ReadBytes(file_),
            "[FormAvgCostReSet]\r\nLeft=10\r\nMaskEdit2=2024/06/30\r\nCheckBox3=1\r\n\r\n[Other]\r\nk=\xA4\xA4\r\n");
}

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

}  // namespace
}  // namespace avgcost
