#include "app/close_signals.h"

#include <sys/signalfd.h>
#include <unistd.h>

#include <QSocketNotifier>
#include <system_error>

#include "engine/stop_signal_set.h"

namespace avgcost {

CloseSignals::CloseSignals(QObject* parent) : QObject(parent) {
  const sigset_t set = StopSignalSet();
  fd_ = signalfd(-1, &set, SFD_NONBLOCK | SFD_CLOEXEC);
  if (fd_ < 0) throw std::system_error(errno, std::generic_category(), "signalfd");
  notifier_ = new QSocketNotifier(fd_, QSocketNotifier::Read, this);
  connect(notifier_, &QSocketNotifier::activated, this, &CloseSignals::Read);
}

CloseSignals::~CloseSignals() {
  delete notifier_;
  if (fd_ >= 0) ::close(fd_);
}

void CloseSignals::Read() {
  signalfd_siginfo info;
  while (::read(fd_, &info, sizeof info) == static_cast<ssize_t>(sizeof info))
    emit Received(static_cast<int>(info.ssi_signo));
}

}  // namespace avgcost
