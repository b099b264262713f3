// The information log follows the newest line unless the operator scrolled
// up, also for lines that came while its tab was not shown.
#include <gtest/gtest.h>

#include <QPlainTextEdit>
#include <QScrollBar>
#include <QTabWidget>
#include <QTest>
#include <QTextBlock>
#include <QTextDocument>

#include "app/log_follower.h"

namespace avgcost::test {
namespace {

class LogFollowerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    tabs_.resize(300, 200);
    log_ = new QPlainTextEdit;
    tabs_.addTab(log_, QStringLiteral("log"));
    tabs_.addTab(new QWidget, QStringLiteral("other"));
    follower_ = new LogFollower(log_);
    tabs_.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&tabs_));
  }
  void AppendLines(int count) {
    for (int i = 0; i < count; ++i) follower_->Append(QStringLiteral("line %1").arg(lines_++));
  }
  QScrollBar* Bar() const { return log_->verticalScrollBar(); }
  bool AtEnd() const { return Bar()->value() == Bar()->maximum() && Bar()->maximum() > 0; }

  QTabWidget tabs_;
  QPlainTextEdit* log_ = nullptr;
  LogFollower* follower_ = nullptr;
  int lines_ = 0;
};

TEST_F(LogFollowerTest, LinesThatCameWhileAnotherTabWasShownAreFollowed) {
  AppendLines(5);
  tabs_.setCurrentIndex(1);
  AppendLines(200);
  tabs_.setCurrentIndex(0);
  EXPECT_TRUE(AtEnd());
}

TEST_F(LogFollowerTest, AnOperatorWhoScrolledUpReadsOnUntilBackAtTheEnd) {
  AppendLines(200);
  ASSERT_TRUE(AtEnd());
  Bar()->triggerAction(QAbstractSlider::SliderPageStepSub);  // the operator scrolls up
  const int reading = Bar()->value();
  AppendLines(50);
  EXPECT_FALSE(follower_->Following());
  EXPECT_EQ(Bar()->value(), reading);

  Bar()->triggerAction(QAbstractSlider::SliderToMaximum);
  AppendLines(50);
  EXPECT_TRUE(follower_->Following());
  EXPECT_TRUE(AtEnd());

  // The end of a run is shown whatever the operator did.
  Bar()->triggerAction(QAbstractSlider::SliderToMinimum);
  follower_->ShowEnd();
  EXPECT_TRUE(AtEnd());
}

// Waiting lines stay at the end, below every settled line, and go oldest
// first as they are settled; the view follows them. What comes while lines
// wait is shown at the next flush, in order, whether or not a waiting line
// was shown before it was settled.
TEST_F(LogFollowerTest, WaitingLinesStayBelowSettledOnesUntilSettled) {
  follower_->Append(QStringLiteral("start"));
  follower_->AppendWaiting(QStringLiteral("P1 waiting"));
  follower_->AppendWaiting(QStringLiteral("P2 waiting"));
  follower_->Append(QStringLiteral("P1 OK"));
  follower_->SettleOldestWaiting();
  follower_->Flush();
  EXPECT_EQ(log_->toPlainText(), QStringLiteral("start\nP1 OK\nP2 waiting"));
  follower_->AppendWaiting(QStringLiteral("P3 waiting"));
  follower_->Flush();
  EXPECT_EQ(log_->toPlainText(), QStringLiteral("start\nP1 OK\nP2 waiting\nP3 waiting"));
  follower_->Append(QStringLiteral("P2 OK"));
  follower_->SettleOldestWaiting();
  follower_->AppendWaiting(QStringLiteral("P4 waiting"));
  follower_->Flush();
  EXPECT_EQ(log_->toPlainText(), QStringLiteral("start\nP1 OK\nP2 OK\nP3 waiting\nP4 waiting"));
  EXPECT_EQ(log_->document()->blockCount(), 5);
  EXPECT_EQ(follower_->Waiting(), 2);
  follower_->Append(QStringLiteral("P3 OK"));
  follower_->SettleOldestWaiting();
  follower_->DropWaiting();
  follower_->Append(QStringLiteral("end"));
  EXPECT_EQ(log_->toPlainText(), QStringLiteral("start\nP1 OK\nP2 OK\nP3 OK\nend"));
  EXPECT_EQ(follower_->Waiting(), 0);

  // A log that begins with waiting lines, and many of them followed; the
  // event loop shows them by itself.
  log_->clear();
  for (int i = 0; i < 300; ++i) follower_->AppendWaiting(QStringLiteral("waiting %1").arg(i));
  QTest::qWait(250);
  EXPECT_TRUE(AtEnd());
  EXPECT_EQ(log_->document()->blockCount(), 300);
  follower_->SettleOldestWaiting();
  follower_->Flush();
  EXPECT_TRUE(log_->toPlainText().startsWith(QStringLiteral("waiting 1\n")));
  follower_->DropWaiting();
  EXPECT_EQ(log_->toPlainText(), QString());
}

// A run of thousands of products a second: each line costs the window no
// edit of its own, so the run's reports never pile up behind the log.
TEST_F(LogFollowerTest, ThousandsOfWaitingLinesCostOneEditPerFlush) {
  int edits = 0;
  QObject::connect(log_->document(), &QTextDocument::contentsChange, [&edits] { ++edits; });
  for (int i = 0; i < 5000; ++i) {
    follower_->AppendWaiting(QStringLiteral("P%1 waiting").arg(i));
    if (i >= 100) {
      follower_->Append(QStringLiteral("P%1 OK").arg(i - 100));
      follower_->SettleOldestWaiting();
    }
  }
  follower_->Flush();
  EXPECT_LE(edits, 3);
  EXPECT_EQ(follower_->Waiting(), 100);
  EXPECT_EQ(log_->document()->blockCount(), 5000);
  EXPECT_EQ(log_->document()->findBlockByNumber(4899).text(), QStringLiteral("P4899 OK"));
  EXPECT_EQ(log_->document()->findBlockByNumber(4900).text(), QStringLiteral("P4900 waiting"));
}

}  // namespace
}  // namespace avgcost::test
