#include "app/radio_group.h"

#include <QFontMetrics>
#include <QResizeEvent>

namespace avgcost {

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

// Items share the space below the caption in equal columns, filled row by
// row, as the suite's radio groups lay them out.
void RadioGroup::PlaceItems() {
  if (items_.empty()) return;
  const int captionHeight = QFontMetrics(font()).height();
  const int left = 8;
  const int top = captionHeight;
  const int rows = (Count() + columns_ - 1) / columns_;
  const int columnWidth = (width() - left) / columns_;
  const int rowHeight = rows > 0 ? (height() - top - 2) / rows : 0;
  for (int i = 0; i < Count(); ++i) {
    const int row = i / columns_, column = i % columns_;
    items_[static_cast<std::size_t>(i)]->setGeometry(left + column * columnWidth, top + row * rowHeight,
                                                     columnWidth - 2, rowHeight);
  }
}

}  // namespace avgcost
