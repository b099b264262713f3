#include "app/masked_date_edit.h"

namespace avgcost {
namespace {

constexpr QChar kBlank = u'_';

}  // namespace

MaskedDateEdit::MaskedDateEdit(QWidget* parent) : QLineEdit(parent) {
  // Every digit place is optional to Qt: a required place would refuse a
  // blank and shift what follows into it, losing the places of a text read
  // back from Bill.ini. IsComplete() checks the year instead.
  setInputMask(QStringLiteral("0000/00/00;_"));
  setMaxLength(kLength);
}

QString MaskedDateEdit::MaskText() const {
  QString text = displayText();
  text.replace(kBlank, u' ');
  return text;
}

void MaskedDateEdit::SetMaskText(const QString& text) {
  QString placed = text.left(kLength);
  placed.replace(u' ', kBlank);
  setText(placed);
}

bool MaskedDateEdit::IsComplete() const {
  const QString text = displayText();
  for (int i = 0; i < 4; ++i)
    if (i >= text.size() || !text[i].isDigit()) return false;
  return true;
}

}  // namespace avgcost
