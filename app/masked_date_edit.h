#pragma once
// A line edit under the date mask of the suite's forms, "!0000/99/99;1;_":
// four digits, a slash, two digits, a slash, two digits, with '_' shown in
// unfilled places. In that mask a '0' is a place that must hold a digit and
// a '9' one that may stay blank: the year is required, month and day are
// not. An edit with nothing entered is acceptable too (an empty date).
#include <QLineEdit>
#include <QString>
#include <vector>

namespace avgcost {

inline constexpr const char* kDesignedDateMask = "!0000/99/99;1;_";

class MaskedDateEdit : public QLineEdit {
  Q_OBJECT
 public:
  static constexpr int kLength = 10;

  explicit MaskedDateEdit(QWidget* parent = nullptr);

  // The edit's full text as the run and Bill.ini see it: every place kept,
  // blanks where nothing is entered ("    /  /  " when empty). QLineEdit's
  // own text() drops the blanks and so shifts the places.
  QString MaskText() const;
  // Puts `text` into the places one by one; blanks stay unfilled.
  void SetMaskText(const QString& text);

  // Every required place holds a digit.
  bool IsComplete() const;
  // No place holds anything.
  bool IsEmpty() const;
  // What may be taken as a date: complete, or empty. hasAcceptableInput()
  // says the same.
  bool IsAcceptable() const { return IsEmpty() || IsComplete(); }

  // Shows that a required place is left blank (red text and a tip), until
  // the text is acceptable again. Leaving the edit so marks it too.
  void MarkIncomplete();
  bool MarkedIncomplete() const { return marked_; }

 protected:
  void focusOutEvent(QFocusEvent* event) override;

 private:
  void Unmark();

  // Per place of the mask: true where the designed mask requires a digit.
  std::vector<bool> required_;
  bool marked_ = false;
};

}  // namespace avgcost
