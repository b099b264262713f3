#pragma once
// A one-line label that, when narrower than its text, draws the text cut
// with "…" and offers the whole text as its tooltip. text() stays whole,
// so a copy or a reader of the label gets all of it.
#include <QLabel>

namespace avgcost {

class ElidedLabel : public QLabel {
  Q_OBJECT

 public:
  explicit ElidedLabel(QWidget* parent = nullptr);
  void SetFullText(const QString& text);
  // True when the text does not fit and is drawn cut.
  bool Elided() const;
  QSize minimumSizeHint() const override;

 protected:
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  void UpdateToolTip();
};

}  // namespace avgcost
