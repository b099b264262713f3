#include "app/radio_group.h"

#include <QFontMetrics>
#include <QResizeEvent>
#include <QPainter>
#include <qdrawutil.h>

namespace avgcost {
namespace {

constexpr int kCaptionLeft = 8;
constexpr int kItemsLeft = 8;

}  // namespace

RadioGroup::RadioGroup(const QString& caption, const QStringList& items, int columns, QWidget* parent)
    : QGroupBox(caption, parent), buttons_(this), columns_(columns < 1 ? 1 : columns) {
  buttons_.setExclusive(true);
  for (int i = 0; i < items.size(); ++i) {
    auto* item = new QRadioButton(items[i], this);
    buttons_.addButton(item, i);
    items_.push_back(item);
  }
  PlaceItems();
}

void RadioGroup::SetItemIndex(int index) {
  if (index < 0 || index >= Count()) {
    // An exclusive group cannot uncheck its last button directly.
    buttons_.setExclusive(false);
    if (auto* checked = buttons_.checkedButton()) checked->setChecked(false);
    buttons_.setExclusive(true);
    return;
  }
  Item(index)->setChecked(true);
}

void RadioGroup::resizeEvent(QResizeEvent* event) {
  QGroupBox::resizeEvent(event);
  PlaceItems();
}

QRect RadioGroup::FrameRect() const {
  const int captionHeight = QFontMetrics(font()).height();
  return rect().adjusted(0, captionHeight / 2, 0, 0);
}

void RadioGroup::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  // An etched line of the box's own, not the style's group frame: styles
  // put that frame below a caption line of their own, through the items of
  // a box this low.
  qDrawShadeRect(&painter, FrameRect(), palette(), true, 1, 0);
  // The caption interrupts the top line, on the box's own background.
  const QFontMetrics metrics(font());
  const QRect caption(kCaptionLeft, 0, metrics.horizontalAdvance(title()) + 4, metrics.height());
  painter.fillRect(caption, palette().brush(backgroundRole()));
  painter.setPen(palette().color(isEnabled() ? QPalette::Active : QPalette::Disabled, QPalette::WindowText));
  painter.drawText(caption, Qt::AlignCenter | Qt::TextShowMnemonic, title());
}

// Items share the space inside the frame, below the caption, in equal
// columns filled row by row, as the suite's radio groups lay them out.
void RadioGroup::PlaceItems() {
  if (items_.empty()) return;
  const QRect frame = FrameRect();
  const int top = QFontMetrics(font()).height();
  const int bottom = frame.bottom() - 2;  // above the etched line's two pixels
  const int rows = (Count() + columns_ - 1) / columns_;
  const int columnWidth = (width() - kItemsLeft - 2) / columns_;
  const int rowHeight = rows > 0 ? (bottom - top + 1) / rows : 0;
  for (int i = 0; i < Count(); ++i) {
    const int row = i / columns_, column = i % columns_;
    items_[static_cast<std::size_t>(i)]->setGeometry(kItemsLeft + column * columnWidth, top + row * rowHeight,
                                                     columnWidth - 2, rowHeight);
  }
}

}  // namespace avgcost
