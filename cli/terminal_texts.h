#pragma once
// The batch's lines on a terminal in one language per locale, as the
// window speaks: Traditional Chinese under a Chinese locale (zh_TW,
// zh_HK, ...), English otherwise. The engine's "中文 (English)" lines keep
// the locale's half and its English lines are put into Chinese; the lines
// of the designed log ("P1重置OK..5", "STEP6..ok") stay as designed. What
// programs read stays as it is: the CSVs and the day's log file.
#include <string>
#include <string_view>

namespace avgcost {

// True when the messages' locale (LC_ALL, then LC_MESSAGES, then LANG) is
// a Chinese one.
bool ChineseMessages();

class TerminalTexts {
 public:
  explicit TerminalTexts(bool chinese) : chinese_(chinese) {}
  bool Chinese() const { return chinese_; }

  // An information line of the engine in the locale's language.
  std::string Line(const std::string& engineLine) const;
  // A product's line of a preview in preview words ("P1重置OK..5" would
  // say the product was reset); other lines unchanged.
  std::string PreviewLine(const std::string& line) const;
  // A failed product's cause: a refused write step and the database's own
  // reason first, then the details (statement, whole message, codes) on a
  // line of their own, indented by `indent`.
  std::string Cause(const std::string& cause, std::string_view indent) const;
  // One of the batch's own texts (a printf format): its Chinese form under
  // a Chinese locale, else as given. A text the table lacks stays English.
  const char* Say(const char* english) const;

 private:
  bool chinese_;
};

}  // namespace avgcost
