#pragma once
// A captioned box of exclusive choices, laid out in columns, with the index
// of the chosen item. Drawn as the suite's radio groups are: the caption sits
// on the frame's top line, so the items fit inside the frame even in a box
// as low as the designed 35 pixels.
#include <QButtonGroup>
#include <QGroupBox>
#include <QRadioButton>
#include <QStringList>
#include <vector>

namespace avgcost {

class RadioGroup : public QGroupBox {
  Q_OBJECT
 public:
  RadioGroup(const QString& caption, const QStringList& items, int columns, QWidget* parent = nullptr);

  int ItemIndex() const { return buttons_.checkedId(); }  // -1: none chosen
  void SetItemIndex(int index);
  QRadioButton* Item(int index) const { return items_.at(static_cast<std::size_t>(index)); }
  int Count() const { return static_cast<int>(items_.size()); }

  // Where the frame's lines are drawn.
  QRect FrameRect() const;

 protected:
  void resizeEvent(QResizeEvent* event) override;
  void paintEvent(QPaintEvent* event) override;

 private:
  void PlaceItems();

  QButtonGroup buttons_;
  std::vector<QRadioButton*> items_;
  int columns_;
};

}  // namespace avgcost
