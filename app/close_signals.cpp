/*
 * Turns blocked stop signals into Qt signals: a signalfd wakes a socket notifier, and Read drains
 * the descriptor and emits Received for each record. The first record also sets requested_, after
 * which dialogs are cancelled by two routes: Read handles those already visible, the
 * application-wide event filter those shown later.
 */
#include "app/close_signals.h"

#include <sys/signalfd.h>
#include <unistd.h>

#include <QApplication>
#include <QDialog>
#include <QEvent>
#include <QLoggingCategory>
#include <QMessageBox>
#include <QSocketNotifier>
#include <system_error>

#include "process/stop_signal_set.h"

namespace avgcost {
namespace {

// Each dialog that opens, for a log that shows what the window waits on.
Q_LOGGING_CATEGORY(lcDialogs, "avgcost.dialog", QtWarningMsg)

// Cancels the dialog once its own event loop runs (a dialog being shown has
// not started it yet).
void GiveWay(QDialog* dialog) {
  QMetaObject::invokeMethod(
      dialog, [dialog] { dialog->reject(); }, Qt::QueuedConnection);
}

}  // namespace

CloseSignals::CloseSignals(QObject* parent) : QObject(parent) {
  const sigset_t set = StopSignalSet();
  fd_ = signalfd(-1, &set, SFD_NONBLOCK | SFD_CLOEXEC);
  if (fd_ < 0) throw std::system_error(errno, std::generic_category(), "signalfd");
  notifier_ = new QSocketNotifier(fd_, QSocketNotifier::Read, this);
  connect(notifier_, &QSocketNotifier::activated, this, &CloseSignals::Read);
  qApp->installEventFilter(this);
}

CloseSignals::~CloseSignals() {
  qApp->removeEventFilter(this);
  // The notifier goes first, so it never watches a descriptor that is closed or whose number has
  // been reused.
  delete notifier_;
  if (fd_ >= 0) ::close(fd_);
}

void CloseSignals::Read() {
  signalfd_siginfo info;
  // Several signals can be waiting at one wake-up. The descriptor is non-blocking, so the read
  // fails once the queue is empty and ends the loop.
  while (::read(fd_, &info, sizeof info) == static_cast<ssize_t>(sizeof info)) {
    if (!requested_) {
      requested_ = true;
      for (QWidget* widget : QApplication::topLevelWidgets()) {
        if (auto* dialog = qobject_cast<QDialog*>(widget); dialog && dialog->isVisible()) GiveWay(dialog);
      }
    }
    emit Received(static_cast<int>(info.ssi_signo));
  }
}

bool CloseSignals::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() != QEvent::Show) return false;
  auto* dialog = qobject_cast<QDialog*>(watched);
  if (!dialog || !dialog->isWindow()) return false;
  auto* box = qobject_cast<QMessageBox*>(dialog);
  qCInfo(lcDialogs).noquote() << "dialog open:" << dialog->metaObject()->className() << dialog->windowTitle()
                              << (box ? box->text() : QString());
  if (requested_) GiveWay(dialog);
  // The filter only observes: false lets the dialog receive its show event.
  return false;
}

}  // namespace avgcost
