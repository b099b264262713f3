#include "app/masked_date_edit.h"

#include <QFocusEvent>
#include <QValidator>

namespace avgcost {
namespace {

constexpr QChar kBlank = u'_';

// Qt's mask characters read the other way round: there '9' requires a digit
// and '0' allows a blank. Every digit place becomes Qt's optional '0', so a
// blank read back from Bill.ini stays in its place (Qt moves a blank out of
// a required place and shifts what follows); the required places are
// checked by the validator below instead.
QString QtMask(const QString& designed, std::vector<bool>& required) {
  const QString places = designed.section(u';', 0, 0);
  QString mask;
  for (const QChar c : places) {
    if (c == u'!') continue;  // blanks lead: every place is kept anyway
    if (c == u'0' || c == u'9') {
      mask += u'0';
      required.push_back(c == u'0');
    } else {
      mask += c;
      required.push_back(false);
    }
  }
  return mask + u';' + kBlank;
}

class RequiredPlaces final : public QValidator {
 public:
  RequiredPlaces(const std::vector<bool>& required, QObject* parent) : QValidator(parent), required_(required) {}

  // Never Invalid: the mask already keeps out what does not fit, and a
  // half-typed year must stay editable.
  State validate(QString& text, int&) const override {
    bool any = false, missing = false;
    for (std::size_t i = 0; i < required_.size(); ++i) {
      const bool digit = static_cast<qsizetype>(i) < text.size() && text[static_cast<qsizetype>(i)].isDigit();
      any = any || digit;
      missing = missing || (required_[i] && !digit);
    }
    return !any || !missing ? Acceptable : Intermediate;
  }

 private:
  std::vector<bool> required_;
};

}  // namespace

MaskedDateEdit::MaskedDateEdit(QWidget* parent) : QLineEdit(parent) {
  setInputMask(QtMask(QString::fromLatin1(kDesignedDateMask), required_));
  setMaxLength(kLength);
  setValidator(new RequiredPlaces(required_, this));
  connect(this, &QLineEdit::textChanged, this, [this] {
    if (marked_ && IsAcceptable()) Unmark();
  });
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
  for (std::size_t i = 0; i < required_.size(); ++i) {
    const auto at = static_cast<qsizetype>(i);
    if (required_[i] && (at >= text.size() || !text[at].isDigit())) return false;
  }
  return true;
}

bool MaskedDateEdit::IsEmpty() const {
  for (const QChar c : displayText())
    if (c.isDigit()) return false;
  return true;
}

void MaskedDateEdit::MarkIncomplete() {
  if (IsAcceptable()) return;
  marked_ = true;
  QPalette red = palette();
  red.setColor(QPalette::Text, Qt::red);
  setPalette(red);
  setToolTip(tr("Enter the four digits of the year, or clear the date."));
}

void MaskedDateEdit::Unmark() {
  marked_ = false;
  setPalette(QPalette());
  setToolTip(QString());
}

void MaskedDateEdit::focusOutEvent(QFocusEvent* event) {
  QLineEdit::focusOutEvent(event);
  if (!IsAcceptable()) MarkIncomplete();
}

}  // namespace avgcost
