#include "app/log_follower.h"

#include <QEvent>
#include <QPlainTextEdit>
#include <QPalette>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>

namespace avgcost {

LogFollower::LogFollower(QPlainTextEdit* log) : QObject(log), log_(log) { log_->installEventFilter(this); }

// A shown view at its end follows by itself; a hidden one is brought to
// its end when shown again.
void LogFollower::Append(const QString& line) {
  if (waiting_ == 0) {
    log_->appendPlainText(line);
    return;
  }
  Keeping([&](QTextDocument& doc) {
    QTextCursor cursor(doc.findBlockByNumber(doc.blockCount() - waiting_));
    cursor.insertText(line, QTextCharFormat());
    cursor.insertBlock();
  });
}

void LogFollower::AppendWaiting(const QString& line) {
  Keeping([&](QTextDocument& doc) {
    QTextCursor cursor(&doc);
    cursor.movePosition(QTextCursor::End);
    if (!doc.isEmpty()) cursor.insertBlock();
    QTextCharFormat grey;
    grey.setForeground(log_->palette().color(QPalette::Disabled, QPalette::Text));
    cursor.insertText(line, grey);
  });
  ++waiting_;
}

void LogFollower::SettleOldestWaiting() {
  if (waiting_ == 0) return;
  Keeping([&](QTextDocument& doc) {
    const QTextBlock block = doc.findBlockByNumber(doc.blockCount() - waiting_);
    QTextCursor cursor(&doc);
    if (block.next().isValid()) {  // the line and its line end
      cursor.setPosition(block.position());
      cursor.setPosition(block.next().position(), QTextCursor::KeepAnchor);
    } else {  // the last line: the line end before it
      cursor.setPosition(block.position() > 0 ? block.position() - 1 : 0);
      cursor.setPosition(block.position() + block.length() - 1, QTextCursor::KeepAnchor);
    }
    cursor.removeSelectedText();
  });
  --waiting_;
}

void LogFollower::DropWaiting() {
  while (waiting_ > 0) SettleOldestWaiting();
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
