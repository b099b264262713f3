#include "app/log_follower.h"

#include <QEvent>
#include <QPalette>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>

namespace avgcost {

LogFollower::LogFollower(QPlainTextEdit* log) : QObject(log), log_(log) {
  log_->installEventFilter(this);
  flushTimer_.setSingleShot(true);
  flushTimer_.setInterval(100);
  connect(&flushTimer_, &QTimer::timeout, this, &LogFollower::Flush);
}

// A shown view at its end follows by itself; a hidden one is brought to
// its end when shown again.
void LogFollower::Append(const QString& line) {
  if (!Gathering()) {
    log_->appendPlainText(line);
    return;
  }
  comingSettled_.append(line);
  FlushSoon();
}

void LogFollower::AppendWaiting(const QString& line) {
  comingWaiting_.push_back(line);
  FlushSoon();
}

void LogFollower::SettleOldestWaiting() {
  if (shownWaiting_ > settledShown_) {
    ++settledShown_;
    FlushSoon();
  } else if (!comingWaiting_.empty()) {
    comingWaiting_.pop_front();  // settled before it was shown
  }
}

void LogFollower::DropWaiting() {
  comingWaiting_.clear();
  settledShown_ = shownWaiting_;
  Flush();
}

void LogFollower::FlushSoon() {
  if (!flushTimer_.isActive()) flushTimer_.start();
}

void LogFollower::Flush() {
  flushTimer_.stop();
  if (settledShown_ == 0 && comingSettled_.isEmpty() && comingWaiting_.empty()) return;
  Keeping([&](QTextDocument& doc) {
    QTextCursor cursor(&doc);
    cursor.beginEditBlock();
    // The settled waiting lines go, with their line ends.
    if (settledShown_ > 0) {
      const QTextBlock first = doc.findBlockByNumber(doc.blockCount() - shownWaiting_);
      const QTextBlock after = doc.findBlockByNumber(doc.blockCount() - shownWaiting_ + settledShown_);
      if (after.isValid()) {
        cursor.setPosition(first.position());
        cursor.setPosition(after.position(), QTextCursor::KeepAnchor);
      } else {  // up to the end: the line end before them goes instead
        cursor.setPosition(first.position() > 0 ? first.position() - 1 : 0);
        cursor.movePosition(QTextCursor::End, QTextCursor::KeepAnchor);
      }
      cursor.removeSelectedText();
      shownWaiting_ -= settledShown_;
      settledShown_ = 0;
    }
    // Settled lines above the waiting ones.
    if (!comingSettled_.isEmpty()) {
      if (shownWaiting_ > 0) {
        cursor.setPosition(doc.findBlockByNumber(doc.blockCount() - shownWaiting_).position());
        cursor.insertText(comingSettled_.join(u'\n') + u'\n', QTextCharFormat());
      } else {
        cursor.movePosition(QTextCursor::End);
        if (!doc.isEmpty()) cursor.insertBlock(QTextBlockFormat(), QTextCharFormat());
        cursor.insertText(comingSettled_.join(u'\n'), QTextCharFormat());
      }
      comingSettled_.clear();
    }
    // New waiting lines at the end, greyed.
    if (!comingWaiting_.empty()) {
      QStringList lines;
      for (QString& line : comingWaiting_) lines.append(std::move(line));
      QTextCharFormat grey;
      grey.setForeground(log_->palette().color(QPalette::Disabled, QPalette::Text));
      cursor.movePosition(QTextCursor::End);
      if (!doc.isEmpty()) cursor.insertBlock(QTextBlockFormat(), grey);
      cursor.insertText(lines.join(u'\n'), grey);
      shownWaiting_ += static_cast<int>(comingWaiting_.size());
      comingWaiting_.clear();
    }
    cursor.endEditBlock();
  });
}

template <class Edit>
void LogFollower::Keeping(Edit edit) {
  const bool follow = Following();
  edit(*log_->document());
  if (follow && log_->isVisible()) ScrollToEnd();
}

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
