// Before a real run the window names the other programs attached to the
// database (here through the loopback server) and does as the operator
// answers: go on, wait for them to detach, or cancel.
#include <QCheckBox>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <fstream>
#include <optional>
#include <sys/stat.h>

#include "db/statement_runner.h"
#include "support/test_database.h"
#include "support/test_files.h"
#include "window_fixture.h"

namespace avgcost::test {
namespace {

// Drives the window's run button while a second connection to the same database stays open, and
// checks that the answer to the window's question decides whether products are recalculated. Setup
// seeds two products through the embedded handle, releases it, then writes connection settings
// that point the window at the server. The checks open their own short-lived server connections,
// so the held connection is the one other program the window should count. Each pass clears the
// costs first, then clicks, then reads costs and log.
class WindowOthers : public WindowFixture {
 protected:
  void SetUp() override {
    // A fatal failure here makes GoogleTest skip the test body, so nothing runs against a missing
    // server.
    ASSERT_FALSE(ServerPassword().empty()) << "no test server: run scripts/test-server.sh";
    SeedProducts(db_, 2);
    db_.Disconnect();  // the server has the file from here on
    const auto connections = folder_.Path() / "connections.ini";
    std::ofstream(connections) << "[Lumvex]\nDatabase=" << ServerDatabase(db_.Path())
                               << "\nUser_Name=SYSDBA\nPassword=" << ServerPassword() << "\n";
    // The file holds a password, so only its owner may read or write it. The temporary stream
    // above has already closed it.
    chmod(connections.c_str(), 0600);
    WriteSuiteFile();
  }

  ConnectionSettings Server() const {
    ConnectionSettings s;
    s.database = ServerDatabase(db_.Path());
    s.userName = "SYSDBA";
    s.password = ServerPassword();
    return s;
  }
  std::string Reset(const std::string& sql) {
    Connection check(Server());
    StatementRunner runner(check);
    // Only text that begins with exactly "SELECT" is queried for its first field; other statements
    // are executed and give an empty string.
    if (sql.rfind("SELECT", 0) != 0) {
      runner.Execute({sql});
      return {};
    }
    runner.Query({sql});
    return FromBig5(runner.FieldText(0));
  }

  TestDatabase db_;
};

TEST_F(WindowOthers, ARealRunWithAnotherProgramAttachedStartsOnlyAsTheOperatorAnswers) {
  struct AnswerCase {
    const char* what;
    OthersAnswer answer;
    bool runs;
  };
  const AnswerCase cases[] = {
      {"cancel", OthersAnswer::Cancel, false},
      {"go on", OthersAnswer::GoOn, true},
      {"wait, and the till leaves", OthersAnswer::Wait, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // Clears costs left by the previous pass, so a count of 2 can only come from this one.
    Reset("UPDATE PRODUCT SET AVG_COST = NULL");
    std::optional<Connection> till(Server());
    AttachmentId(*till);
    othersQuestions_.clear();
    othersAnswer_ = c.answer;
    MakeWindow();
    Show();
    Find<QCheckBox>("CheckBox2")->setChecked(false);  // a full run
    // The timer fires on this same thread, so the till can leave only if the window keeps handling
    // events while it waits inside the click.
    if (c.answer == OthersAnswer::Wait) QTimer::singleShot(1000, [&] { till.reset(); });
    QTest::mouseClick(Find<QToolButton>("SpeedButton1"), Qt::LeftButton);
    ASSERT_EQ(othersQuestions_.size(), 1u);
    const QString& question = othersQuestions_[0];
    EXPECT_TRUE(question.contains(QStringLiteral("Other programs attached to the database: 1"))) << question.toStdString();
    EXPECT_TRUE(question.contains(QStringLiteral("SYSDBA@127.0.0.1"))) << question.toStdString();
    EXPECT_TRUE(question.contains(QStringLiteral("do not update stock"))) << question.toStdString();
    EXPECT_EQ(Reset("SELECT COUNT(*) FROM PRODUCT WHERE AVG_COST = 6"), c.runs ? "2" : "0");
    EXPECT_EQ(Lines("Memo1").contains(
                  QStringLiteral("The reset was not started: other programs are attached to the database.")),
              !c.runs);
    // A run that waited began once the till had gone: it saw nobody.
    const bool tillSeenByTheRun =
        !Lines("Memo1").filter(QStringLiteral("other programs are attached; while")).isEmpty();
    EXPECT_EQ(tillSeenByTheRun, c.answer == OthersAnswer::GoOn);
    EXPECT_TRUE(errors_.empty()) << errors_.front().toStdString();
  }
  // With nobody else attached nothing is asked.
  othersQuestions_.clear();
  // Each till was destroyed with its loop pass, so no other connection is held here.
  Reset("UPDATE PRODUCT SET AVG_COST = NULL");
  MakeWindow();
  Show();
  Find<QCheckBox>("CheckBox2")->setChecked(false);
  QTest::mouseClick(Find<QToolButton>("SpeedButton1"), Qt::LeftButton);
  EXPECT_TRUE(othersQuestions_.empty());
  EXPECT_EQ(Reset("SELECT COUNT(*) FROM PRODUCT WHERE AVG_COST = 6"), "2");
}

}  // namespace
}  // namespace avgcost::test
