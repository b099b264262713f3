#pragma once
// SIGINT, SIGTERM and SIGHUP ask the window to close. No thread ever has
// them delivered: the database client library installs handlers of its own
// that shut the embedded engine down under the program. They are blocked
// (BlockStopSignals, first thing in main) and read from a signalfd on the
// interface thread.
//
// Nobody may be there to answer a dialog: from the first signal on, every
// dialog gives way, the ones open then (a start-up message, a file dialog,
// a confirmation) and any that opens later, as if cancelled.
#include <QObject>

class QSocketNotifier;

namespace avgcost {

// Reports each blocked signal that arrives, on the thread it was made on.
class CloseSignals : public QObject {
  Q_OBJECT
 public:
  explicit CloseSignals(QObject* parent = nullptr);
  ~CloseSignals() override;

  // A signal has come.
  bool Requested() const { return requested_; }

 signals:
  void Received(int signal);

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void Read();

  int fd_ = -1;
  QSocketNotifier* notifier_ = nullptr;
  bool requested_ = false;
};

}  // namespace avgcost
