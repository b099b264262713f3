#pragma once
// Keeps a log view on its newest line as lines come, as a terminal does,
// unless the operator has scrolled up to read; scrolling back to the end
// follows again. Lines that came while the view was hidden (another tab)
// are followed when it shows again.
//
// Lines may also wait at the end of the log, greyed, until what they stand
// for is settled (a product walked whose writes wait for their commit):
// settled lines are inserted above the waiting ones, and each waiting line
// goes once settled, oldest first.
#include <QObject>

class QPlainTextEdit;

namespace avgcost {

class LogFollower final : public QObject {
  Q_OBJECT

 public:
  explicit LogFollower(QPlainTextEdit* log);

  void Append(const QString& line);
  // A waiting line at the end of the log.
  void AppendWaiting(const QString& line);
  // The oldest waiting line goes (it is settled; its own lines came).
  void SettleOldestWaiting();
  // Every waiting line goes (the run is over).
  void DropWaiting();
  int Waiting() const { return waiting_; }
  // Back to the newest line, following again (the end of a run).
  void ShowEnd();
  bool Following() const;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  bool AtEnd() const;
  void ScrollToEnd();
  // Runs `edit` on the document, and keeps a view that was at its end there.
  template <class Edit>
  void Keeping(Edit edit);

  QPlainTextEdit* log_;
  bool following_ = true;  // as the view was when last hidden
  int waiting_ = 0;        // waiting lines at the end of the log
};

}  // namespace avgcost
