#pragma once
// A table header's sort arrow pointing the way the operator reads it: up
// while the smallest value is on top (ascending), down while the largest
// is. Qt's header hands the style the opposite indicator, a convention of
// its own, so the arrows were drawn reversed.
#include <QProxyStyle>

class QHeaderView;

namespace avgcost {

class SortArrowStyle : public QProxyStyle {
 public:
  // `base` nullptr: the application's style; a given one is owned.
  explicit SortArrowStyle(QStyle* base = nullptr);
  void drawPrimitive(PrimitiveElement element, const QStyleOption* option, QPainter* painter,
                     const QWidget* widget = nullptr) const override;
};

// Gives `header` the style above, owned by the header.
void UseReadableSortArrows(QHeaderView* header);

}  // namespace avgcost
