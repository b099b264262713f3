#include "app/log_follower.h"

#include <QEvent>
#include <QPlainTextEdit>
#include <QScrollBar>

namespace avgcost {

LogFollower::LogFollower(QPlainTextEdit* log) : QObject(log), log_(log) { log_->installEventFilter(this); }

// A shown view at its end follows by itself; a hidden one is brought to
// its end when shown again.
void LogFollower::Append(const QString& line) { log_->appendPlainText(line); }

bool LogFollower::Following() const { return log_->isVisible() ? AtEnd() : following_; }

void LogFollower::ShowEnd() {
  following_ = true;
  ScrollToEnd();
}

bool LogFollower::eventFilter(QObject* watched, QEvent* event) {
  if (watched != log_) return false;
  // Where the operator left it while it was shown decides; a hidden view's
  // bar is not kept up to date.
  if (event->type() == QEvent::Hide) following_ = AtEnd();
  if (event->type() == QEvent::Show && following_) ScrollToEnd();
  return false;
}

bool LogFollower::AtEnd() const {
  const QScrollBar* bar = log_->verticalScrollBar();
  return bar->value() >= bar->maximum();
}

void LogFollower::ScrollToEnd() {
  QScrollBar* bar = log_->verticalScrollBar();
  bar->setValue(bar->maximum());
}

}  // namespace avgcost
