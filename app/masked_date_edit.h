#pragma once
// A line edit under the date mask of the suite's forms: four digits, a slash,
// two digits, a slash, two digits, with '_' shown in unfilled places.
#include <QLineEdit>
#include <QString>

namespace avgcost {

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

  // The four year digits are entered (the day and month digits may be left
  // blank).
  bool IsComplete() const;
};

}  // namespace avgcost
