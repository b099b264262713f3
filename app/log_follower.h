#pragma once
// Keeps a log view on its newest line as lines come, as a terminal does,
// unless the operator has scrolled up to read; scrolling back to the end
// follows again. Lines that came while the view was hidden (another tab)
// are followed when it shows again.
#include <QObject>

class QPlainTextEdit;

namespace avgcost {

class LogFollower final : public QObject {
  Q_OBJECT

 public:
  explicit LogFollower(QPlainTextEdit* log);

  void Append(const QString& line);
  // Back to the newest line, following again (the end of a run).
  void ShowEnd();
  bool Following() const;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  bool AtEnd() const;
  void ScrollToEnd();

  QPlainTextEdit* log_;
  bool following_ = true;  // as the view was when last hidden
};

}  // namespace avgcost
