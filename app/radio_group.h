#pragma once
// A captioned box of exclusive choices, laid out in columns, with the index
// of the chosen item.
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

 protected:
  void resizeEvent(QResizeEvent* event) override;

 private:
  void PlaceItems();

  QButtonGroup buttons_;
  std::vector<QRadioButton*> items_;
  int columns_;
};

}  // namespace avgcost
