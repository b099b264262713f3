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
//
// While lines wait, what comes is gathered and shown a tenth of a second
// later in one edit of the document: a run walks up to thousands of
// products a second, and an edit per line kept the window's event loop
// behind the run (a stop asked for was seen after the run had ended).
#include <QObject>
#include <QStringList>
#include <QTimer>
#include <deque>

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
  // Every waiting line goes (the run is over); what came is shown.
  void DropWaiting();
  int Waiting() const { return shownWaiting_ - settledShown_ + static_cast<int>(comingWaiting_.size()); }
  // What came is shown now, not at the next tenth of a second.
  void Flush();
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

  bool Gathering() const { return shownWaiting_ > 0 || !comingWaiting_.empty() || !comingSettled_.isEmpty(); }
  void FlushSoon();

  QPlainTextEdit* log_;
  QTimer flushTimer_;
  bool following_ = true;              // as the view was when last hidden
  int shownWaiting_ = 0;               // waiting lines at the end of the document
  int settledShown_ = 0;               // the oldest of them, settled since
  QStringList comingSettled_;          // to go above the waiting lines
  std::deque<QString> comingWaiting_;  // to go below them
};

}  // namespace avgcost
