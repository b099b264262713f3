/*
 * Puts the batch's own texts and the engine's lines into the terminal's language. Fixed texts and
 * printf formats go through one table of pairs, found by their exact English, which the rewriting
 * of lines and causes also uses. Lines that carry both languages are cut down to one half instead,
 * and preview lines are reworded by pattern. Text that no rule matches keeps its wording, so a
 * missing translation shows as the original.
 */
#include "cli/terminal_texts.h"

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <regex>
#include <utility>

#include "db/db_error.h"

namespace avgcost {
namespace {

// The batch's own texts and the engine's English lines, with their
// Chinese; the window's translations say the same.
const std::pair<const char*, const char*> kTexts[] = {
    // the engine's lines
    {"stopped before the first product", "在處理第一件商品之前已停止"},
    {"stopped after %s of %s products", "已停止：%2$s 件商品中已處理 %1$s 件"},
    {"connection lost after %s of %s products", "連線中斷：%2$s 件商品中已處理 %1$s 件"},
    {"The connection to the database was lost.", "與資料庫的連線已中斷。"},
    // the refused write steps of a cause
    {"The product master's update was refused", "更新商品主檔被拒"},
    {"The purchase line's update was refused", "更新進貨明細被拒"},
    {"The assembly line's update was refused", "更新組合明細被拒"},
    {"The history cost's write was refused", "寫入歷史成本被拒"},
    {"The daily average's write was refused", "寫入每日平均成本被拒"},
    {"details: ", "詳細："},
    {"cause: ", "原因："},
    // the batch's own lines
    {"No stocktake document of that day: the run starts from the opening balances.\n",
     "該日沒有盤點單據：重置由期初數量開始。\n"},
    {"avgcost-batch: %zu products, %zu failed.\n", "avgcost-batch：共 %zu 件商品，失敗 %zu 件。\n"},
    {"avgcost-batch: preview, nothing written: %zu products calculated, %zu failed.\n",
     "avgcost-batch：預覽，未寫入任何資料：已計算 %zu 件商品，失敗 %zu 件。\n"},
    {"preview: ", "預覽："},
    {"avgcost-batch: stopped on request before the first product; triggers are active.\n",
     "avgcost-batch：應要求在第一件商品之前停止；庫存觸發程序為啟用狀態。\n"},
    {"avgcost-batch: stopped on request after %zu of %zu products; triggers are active again.\n",
     "avgcost-batch：應要求停止，%2$zu 件商品中已處理 %1$zu 件；庫存觸發程序已重新啟用。\n"},
    {"avgcost-batch: the run failed: %s\n", "avgcost-batch：重置作業失敗：%s\n"},
    {"avgcost-batch: %s; the next start of either program, or the next run, switches them on again.\n",
     "avgcost-batch：%s；下次啟動任一程式或下次重置時會重新啟用。\n"},
    {"avgcost-batch: the database file %s was removed while the run lasted; nothing it wrote remains.\n",
     "avgcost-batch：重置期間資料庫檔案 %s 被移除；寫入的資料都不存在了。\n"},
    {"avgcost-batch: no product matched the product id \"%s\": nothing was reset\n",
     "avgcost-batch：沒有商品的編號是「%s」：未重置任何商品\n"},
    {"avgcost-batch: the report was not kept: %s\n", "avgcost-batch：報告未保存：%s\n"},
    {"this is not the suite's database (missing: %s); nothing was changed",
     "這不是本系統的資料庫（缺少：%s）；資料未做任何變更"},
    {"table %s", "資料表 %s"},
    {"column %s", "欄位 %s"},
    {"trigger %s", "觸發程序 %s"},
    {", ", "、"},
    {"avgcost-batch: %zu more failed products; the day's log file names each with its cause\n",
     "avgcost-batch：另有 %zu 件商品失敗；當日記錄檔列出每件及其原因\n"},
    {"avgcost-batch: %zu more failed products; run without --quiet, or with --log-file, to see each with its cause\n",
     "avgcost-batch：另有 %zu 件商品失敗；不加 --quiet 或加上 --log-file 執行，可看到每件及其原因\n"},
    {"avgcost-batch: waiting for %zu other programs to detach (%s): %s left\n",
     "avgcost-batch：等待 %zu 個其他程式離線（%s）：剩餘 %s\n"},
    {"avgcost-batch: %zu other programs were still attached after waiting %s: %s; nothing was changed.\n",
     "avgcost-batch：等待 %2$s 後仍有 %1$zu 個其他程式連線：%3$s；未變更任何資料。\n"},
    // the bar
    {"%s/%s  estimating...  spent %s", "%s/%s  計算中...  已用 %s"},
    {"%s/%s  %s/s  left %s  spent %s", "%s/%s  %s/秒  剩餘 %s  已用 %s"},
    {"  kept %s", "  已寫入 %s"},
    {"preparing: %s %s  spent %s", "準備中：%s %s  已用 %s"},
    {"%s/%s  writing %s to the database %s  spent %s", "%s/%s  寫入資料庫 %s 件 %s  已用 %s"},
    {"%s/%s  writing %s to the database %s  left %s  spent %s", "%s/%s  寫入資料庫 %s 件 %s  剩餘 %s  已用 %s"},
    {"finishing... %s  spent %s", "收尾... %s  已用 %s"},
    {"finishing... %s  left about %s  spent %s", "收尾... %s  剩餘約 %s  已用 %s"},
    {"stopping: cancelling %s %s", "停止中：取消 %s %s"},
    {"stopping: undoing the product in flight %s", "停止中：復原處理中的商品 %s"},
    {"stopping: writing the %s products calculated before the stop %s",
     "停止中：寫入停止前已計算的 %s 件商品 %s"},
    {"stopping: writing the %s products calculated before the stop %s  left about %s",
     "停止中：寫入停止前已計算的 %s 件商品 %s  剩餘約 %s"},
    {"stopping: finishing... %s", "停止中：收尾... %s"},
    {"stopping: finishing... %s  left about %s", "停止中：收尾... %s  剩餘約 %s"},
};

// The write steps a cause may name as refused, as the engine words them.
const std::pair<const char*, const char*> kSteps[] = {
    {"updating the product master", "The product master's update was refused"},
    {"updating the purchase line", "The purchase line's update was refused"},
    {"updating the assembly line", "The assembly line's update was refused"},
    {"writing the history cost", "The history cost's write was refused"},
    {"writing the daily average", "The daily average's write was refused"},
};

// Only the first two letters count, so zh_TW.UTF-8 and zh_CN both match; an unset variable (null)
// does not.
bool StartsChinese(const char* value) { return value && std::strncmp(value, "zh", 2) == 0; }

// The byte where the first non-ASCII character of `line` begins.
std::size_t FirstWide(const std::string& line) {
  // Each byte of a non-ASCII UTF-8 character is 0x80 or higher, so the first one found starts a
  // character and a cut there splits none. Without the cast, a signed char would be negative and
  // never pass the test.
  for (std::size_t i = 0; i < line.size(); ++i)
    if (static_cast<unsigned char>(line[i]) >= 0x80) return i;
  return std::string::npos;
}

}  // namespace

// The first variable that is set and not empty decides alone, even against Chinese: LC_ALL=C with
// LANG=zh_TW.UTF-8 gives English.
bool ChineseMessages() {
  for (const char* name : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
    const char* value = std::getenv(name);
    if (value && *value) return StartsChinese(value);
  }
  return false;
}

// The match covers the whole text, a trailing newline included, so a text changed at its caller
// must change in kTexts too or it stays English. Callers use the result as a printf format: both
// halves of a pair must take the same arguments with the same types.
const char* TerminalTexts::Say(const char* english) const {
  if (!chinese_) return english;
  for (const auto& [en, zh] : kTexts)
    if (std::strcmp(en, english) == 0) return zh;
  return english;
}

std::string TerminalTexts::Line(const std::string& line) const {
  static const std::regex earlyEnd("^(stopped|connection lost) after (\\d+) of (\\d+) products$");
  std::smatch m;
  if (std::regex_match(line, m, earlyEnd)) {
    const char* format =
        Say(m[1] == "stopped" ? "stopped after %s of %s products" : "connection lost after %s of %s products");
    char text[160];
    // The Chinese formats number their arguments (%2$s, %1$s), so the counts are passed in the
    // English order for both: "stopped after 3 of 10 products" passes 3, then 10.
    std::snprintf(text, sizeof text, format, m[2].str().c_str(), m[3].str().c_str());
    return text;
  }
  // These must be matched before the search for a Chinese half, which returns a line of pure ASCII
  // as it is.
  for (const char* english : {"stopped before the first product", "The connection to the database was lost."})
    if (line == english) return Say(english);
  // The one line of the engine in Chinese alone.
  if (line == "預覽不執行寫入：資料庫自己的限制或觸發程序只在實際重置時檢查" && !chinese_)
    return "preview writes nothing: the database's own constraints and triggers are checked only by a real reset";
  // "中文 (English)": the locale's half. An English half that names more
  // than the Chinese one (a trigger's name) keeps the line whole.
  const std::size_t wide = FirstWide(line);
  if (wide == std::string::npos) return line;
  const std::size_t open = line.find(" (", wide);
  if (open == std::string::npos) return line;
  const std::size_t close = line.find(')', open);
  // The first bracket after the Chinese begins must be the one that opens the English half. In
  // "甲(乙) (b)" an earlier bracket belongs to the Chinese text, so the line stays whole.
  if (close == std::string::npos || line.find_first_of("()", wide) != open + 1) return line;
  const std::string english = line.substr(open + 2, close - open - 2);
  for (std::size_t i = 0; i < english.size(); ++i) {
    const auto c = static_cast<unsigned char>(english[i]);
    if (c < 0x20 || c >= 0x7F) return line;
    // Two capitals in a row are taken for such a name: "trigger TR_1 off" keeps both halves,
    // "Trigger off" does not.
    if (i > 0 && std::isupper(c) && std::isupper(static_cast<unsigned char>(english[i - 1]))) return line;
  }
  // What stands before the Chinese and after the closing bracket is kept in both languages: "12:
  // 重置完成 (reset done) 0:05" becomes "12: 重置完成 0:05" or "12: reset done 0:05".
  if (chinese_) return line.substr(0, open) + line.substr(close + 1);
  return line.substr(0, wide) + english + line.substr(close + 1);
}

// Rewords a product's line so that it does not claim a reset: "A100重置OK..5" becomes "A100 preview
// OK..5" or "A100預覽OK..5". The greedy first group splits at the last 重置 that fits, so the same
// word earlier in the line is left alone.
std::string TerminalTexts::PreviewLine(const std::string& line) const {
  static const std::regex product("^(.+)重置(中\\.\\.|OK\\.\\.(.*))$");
  std::smatch m;
  if (!std::regex_match(line, m, product)) return line;
  const bool walking = m[2].str().starts_with("中");
  if (chinese_) return m[1].str() + (walking ? "預覽中.." : "預覽OK.." + m[3].str());
  return m[1].str() + (walking ? " previewing.." : " preview OK.." + m[3].str());
}

std::string TerminalTexts::Cause(const std::string& cause, std::string_view indent) const {
  std::string text = cause;
  // A cause that does not split into a refused step keeps its text and only gets the indent.
  if (const auto refused = SplitRefusedCause(cause, kSteps)) {
    const char* words = "";
    for (const auto& [step, said] : kSteps)
      if (refused->step == step) words = said;
    // Say finds the Chinese only while kSteps and kTexts spell this sentence alike; otherwise the
    // English one is shown.
    text = std::string(Say(words)) + (chinese_ ? "：" : ": ") + std::string(refused->reason);
    if (refused->details) text += "\n" + std::string(Say("details: ")) + std::string(*refused->details);
  }
  std::string indented;
  // The indent follows each line break, including the one put before the details, but not the
  // start: the first line continues the caller's own. Going byte by byte is fine, as no multi-byte
  // UTF-8 character contains a newline byte.
  for (const char c : text) {
    indented += c;
    if (c == '\n') indented += indent;
  }
  return indented;
}

}  // namespace avgcost
