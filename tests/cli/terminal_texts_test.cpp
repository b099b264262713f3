// The batch's terminal lines in the locale's language.
#include "cli/terminal_texts.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include "cli/terminal_observer.h"

namespace avgcost {
namespace {

// Feeds fixed engine lines, failure causes and progress figures to TerminalTexts and BarText and
// compares the results with exact strings in both languages. The flag given to TerminalTexts picks
// the language, true for Chinese and false for English, so those checks do not depend on the
// environment. Only the test of ChineseMessages sets locale variables. LineCase pairs one input
// with its two expected outputs, for the tests of whole lines and of preview lines.
struct LineCase {
  const char* engine;
  const char* chinese;
  const char* english;
};

TEST(TerminalTexts, TheEnginesLinesKeepTheLocalesHalf) {
  const LineCase cases[] = {
      {"停用庫存觸發程序... (switching the stock triggers off)", "停用庫存觸發程序...",
       "switching the stock triggers off"},
      {"P1 等待其他交易鎖定的資料 (waiting for a row another transaction holds): lock time-out",
       "P1 等待其他交易鎖定的資料: lock time-out", "P1 waiting for a row another transaction holds: lock time-out"},
      {"stopped after 1371 of 3570 products", "已停止：3570 件商品中已處理 1371 件",
       "stopped after 1371 of 3570 products"},
      {"stopped before the first product", "在處理第一件商品之前已停止", "stopped before the first product"},
      {"預覽不執行寫入：資料庫自己的限制或觸發程序只在實際重置時檢查",
       "預覽不執行寫入：資料庫自己的限制或觸發程序只在實際重置時檢查",
       "preview writes nothing: the database's own constraints and triggers are checked only by a real reset"},
      // The designed log's lines stay as designed; a line whose English
      // half names more than the Chinese one stays whole.
      {"P1重置OK..5", "P1重置OK..5", "P1重置OK..5"},
      {"STEP6..ok", "STEP6..ok", "STEP6..ok"},
      {"庫存觸發程序未能重新啟用 (the stock trigger POS_SUBUPDATE is still switched off)",
       "庫存觸發程序未能重新啟用 (the stock trigger POS_SUBUPDATE is still switched off)",
       "庫存觸發程序未能重新啟用 (the stock trigger POS_SUBUPDATE is still switched off)"},
  };
  // What stands around the two halves survives in both languages: the leading P1 and the trailing
  // ": lock time-out" are kept, and only the other language's half and the parentheses go.
  for (const LineCase& c : cases) {
    EXPECT_EQ(TerminalTexts(true).Line(c.engine), c.chinese);
    EXPECT_EQ(TerminalTexts(false).Line(c.engine), c.english);
  }
}

// A preview's product lines never say reset; its other lines pass.
TEST(TerminalTexts, APreviewsProductLinesSayPreview) {
  const LineCase cases[] = {
      {"P1重置中..", "P1預覽中..", "P1 previewing.."},
      {"P1重置OK..5.125", "P1預覽OK..5.125", "P1 preview OK..5.125"},
      {"STEP6..ok", "STEP6..ok", "STEP6..ok"},
      {"重置OK..", "重置OK..", "重置OK.."},  // no product named: not a product's line
  };
  // Only the wording after the product changes: P1重置OK..5.125 keeps P1 and 5.125, and the English
  // form gains a space after P1.
  for (const LineCase& c : cases) {
    EXPECT_EQ(TerminalTexts(true).PreviewLine(c.engine), c.chinese);
    EXPECT_EQ(TerminalTexts(false).PreviewLine(c.engine), c.english);
  }
}

TEST(TerminalTexts, ACauseLeadsWithTheRefusedStepAndKeepsTheDetailsApart) {
  // The text before " | " holds the refused step and the reason, and the text after it is the
  // statement with the full error. The first part becomes the leading line, the second the details
  // line.
  const std::string cause =
      "updating the product master was refused: 成本已由稽核鎖定 | UPDATE PRODUCT SET AVG_COST = :AVG_COST: exception "
      "1 E_COST_LOCKED 成本已由稽核鎖定 (gds 335544517, SQLSTATE HY000)";
  const std::string details =
      "UPDATE PRODUCT SET AVG_COST = :AVG_COST: exception 1 E_COST_LOCKED 成本已由稽核鎖定 (gds 335544517, SQLSTATE "
      "HY000)";
  // The second argument indents the lines after the first; the first line itself gets no indent.
  EXPECT_EQ(TerminalTexts(true).Cause(cause, "  "), "更新商品主檔被拒：成本已由稽核鎖定\n  詳細：" + details);
  EXPECT_EQ(TerminalTexts(false).Cause(cause, "  "),
            "The product master's update was refused: 成本已由稽核鎖定\n  details: " + details);
  // Any other cause is as the run gave it, its lines indented.
  EXPECT_EQ(TerminalTexts(true).Cause("deadlock\nupdate conflicts", "  "), "deadlock\n  update conflicts");
}

TEST(TerminalTexts, TheLocaleIsTheMessagesOne) {
  struct Case {
    const char *all, *messages, *lang;
    bool chinese;
  };
  // LC_ALL outranks LC_MESSAGES, which outranks LANG, and an empty value passes the choice on. So
  // C.UTF-8 in LC_ALL beats two zh_TW values, while zh_HK.UTF-8 in LC_MESSAGES beats C in LANG.
  // With all three empty the answer is not Chinese.
  const Case cases[] = {{"", "", "zh_TW.UTF-8", true},     {"", "", "C.UTF-8", false},
                        {"", "zh_HK.UTF-8", "C", true},    {"C.UTF-8", "zh_TW.UTF-8", "zh_TW.UTF-8", false},
                        {"zh_TW.BIG5", "", "en_US", true}, {"", "", "", false}};
  for (const Case& c : cases) {
    // The final 1 overwrites, so no value from the round before or from the caller's environment
    // leaks into this one.
    setenv("LC_ALL", c.all, 1);
    setenv("LC_MESSAGES", c.messages, 1);
    setenv("LANG", c.lang, 1);
    EXPECT_EQ(ChineseMessages(), c.chinese) << c.all << "/" << c.messages << "/" << c.lang;
  }
  unsetenv("LC_ALL");
  unsetenv("LC_MESSAGES");
  unsetenv("LANG");
}

TEST(TerminalTexts, TheBarSpeaksTheLocalesLanguage) {
  // The last field tells whether the estimate has settled. While it is false, the rate and the
  // time left give way to one word; once true, 133.46 shows as 133.5 and 10 seconds as 0:10.
  ProgressFigures settling{400, 1797, 0, 0, 3, false};
  ProgressFigures settled{400, 1797, 133.46, 10, 3, true};
  EXPECT_EQ(BarText(settling, TerminalTexts(true)), "400/1797  計算中...  已用 0:03");
  EXPECT_EQ(BarText(settling, TerminalTexts(false)), "400/1797  estimating...  spent 0:03");
  EXPECT_EQ(BarText(settled, TerminalTexts(true)), "400/1797  133.5/秒  剩餘 0:10  已用 0:03");
  EXPECT_EQ(BarText(settled, TerminalTexts(false)), "400/1797  133.5/s  left 0:10  spent 0:03");
}

}  // namespace
}  // namespace avgcost
