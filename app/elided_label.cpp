/*
 * Draws a shortened copy of the label's text and leaves the stored text whole. The tooltip depends
 * on both text and width, so SetFullText and resizeEvent each refresh it.
 */
#include "app/elided_label.h"

#include <QPainter>
#include <QStyle>

namespace avgcost {

ElidedLabel::ElidedLabel(QWidget* parent) : QLabel(parent) {
  // The ignored width, with the zero minimum below, lets a layout make the label narrower than its
  // text.
  setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
  setWordWrap(false);
}

void ElidedLabel::SetFullText(const QString& text) {
  setText(text);
  UpdateToolTip();
}

bool ElidedLabel::Elided() const { return fontMetrics().horizontalAdvance(text()) > contentsRect().width(); }

QSize ElidedLabel::minimumSizeHint() const { return {0, QLabel::minimumSizeHint().height()}; }

// Replaces QLabel's painting completely, which would draw the text uncut.
void ElidedLabel::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  const QRect area = contentsRect();
  const QString shown = fontMetrics().elidedText(text(), Qt::ElideRight, area.width());
  style()->drawItemText(&painter, area, int(alignment() | Qt::TextSingleLine), palette(), isEnabled(), shown,
                        foregroundRole());
}

void ElidedLabel::resizeEvent(QResizeEvent* event) {
  QLabel::resizeEvent(event);
  UpdateToolTip();
}

void ElidedLabel::UpdateToolTip() { setToolTip(Elided() ? text() : QString()); }

}  // namespace avgcost
