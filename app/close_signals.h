#pragma once
// SIGINT, SIGTERM and SIGHUP ask the window to close. No thread ever has
// them delivered: the database client library installs handlers of its own
// that shut the embedded engine down under the program. They are blocked
// (BlockStopSignals, first thing in main) and read from a signalfd on the
// interface thread.
#include <QObject>

class QSocketNotifier;

namespace avgcost {

// Reports each blocked signal that arrives, on the thread it was made on.
class CloseSignals : public QObject {
  Q_OBJECT
 public:
  explicit CloseSignals(QObject* parent = nullptr);
  ~CloseSignals() override;

 signals:
  void Received(int signal);

 private:
  void Read();

  int fd_ = -1;
  QSocketNotifier* notifier_ = nullptr;
};

}  // namespace avgcost
