// What the window says about the database beyond the run's own lines: an
// opening that waits, and stock triggers a failed run could not switch on.
#include <QTest>
#include <QTimer>
#include <QToolButton>

#include "db/opening_watch.h"
#include "support/silent_server.h"
#include "support/test_database.h"
#include "window_fixture.h"

namespace avgcost::test {
namespace {

class WindowDatabaseNotices : public WindowFixture {
 protected:
  void ClickConfirm() { QTest::mouseClick(Find<QToolButton>("SpeedButton1"), Qt::LeftButton); }
  bool InfoLogHas(const QString& text) {
    for (const QString& line : Lines("Memo1"))
      if (line.contains(text)) return true;
    return false;
  }
};

// The run's opening waits on a server that never answers: ten seconds in,
// the information log says for what, as standard error does.
TEST_F(WindowDatabaseNotices, AnOpeningThatWaitsIsSaidInTheInformationLog) {
  WriteSuiteFile();
  WriteConnections((folder_ / "nowhere.fdb").string());
  MakeWindow();
  Show();
  ASSERT_EQ(errors_.size(), 1u) << "the start-up probe fails at once on a missing file";
  SilentServer server;
  const std::string database = server.Database("/srv/suite.fdb");
  WriteConnections(database);

  // The server goes away once the notice is in the log, or after 40 s.
  const QString notice = QString::fromStdString(OpeningNotice(database, 10));
  QTimer poll;
  bool seen = false;
  QObject::connect(&poll, &QTimer::timeout, [&] {
    if (InfoLogHas(notice)) seen = true;
    if (seen) server.Close();
  });
  poll.start(100);
  QTimer::singleShot(40000, &poll, [&] { server.Close(); });
  ClickConfirm();  // returns when the run has ended
  poll.stop();

  EXPECT_TRUE(seen) << "no notice in the information log within 40 s";
  ASSERT_EQ(errors_.size(), 2u) << "the opening fails once the server is gone";
}

// Switching one stock trigger on again fails at the end of the run: the
// information log names it and the message the operator must close says so.
TEST_F(WindowDatabaseNotices, TriggersLeftOffAreSaidInTheLogAndInTheRunsErrorMessage) {
  TestDatabase db;
  db.Exec("CREATE EXCEPTION NOT_NOW 'not now'");
  db.Exec(
      "CREATE TRIGGER KEEP_POS_OFF BEFORE ALTER TRIGGER AS BEGIN "
      "IF (RDB$GET_CONTEXT('DDL_TRIGGER', 'OBJECT_NAME') = 'POS_SUBUPDATE' "
      "AND RDB$GET_CONTEXT('DDL_TRIGGER', 'SQL_TEXT') NOT CONTAINING 'INACTIVE') THEN EXCEPTION NOT_NOW; END");
  WriteSuiteFile();
  WriteConnections(db.Path());
  MakeWindow();
  Show();
  errors_.clear();
  ClickConfirm();

  const QString warning =
      TFormAvgCostReSet::TriggersLeftOffText(QStringLiteral("the stock trigger POS_SUBUPDATE is still switched off"));
  EXPECT_TRUE(InfoLogHas(QStringLiteral("the stock trigger POS_SUBUPDATE is still switched off")))
      << Lines("Memo1").join('\n').toStdString();
  ASSERT_EQ(errors_.size(), 1u);
  EXPECT_TRUE(errors_[0].endsWith(warning)) << errors_[0].toStdString();
  EXPECT_EQ(db.TriggerStates(), "0001000");
}

}  // namespace
}  // namespace avgcost::test
