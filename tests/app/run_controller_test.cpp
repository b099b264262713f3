// The run's life apart from the window: reports on the interface thread in
// the run's order, a stop, an error, and a controller that goes away during
// a run; on a real embedded database.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QEventLoop>
#include <QThread>
#include <memory>

#include "app/run_controller.h"
#include "support/test_database.h"
#include "window_fixture.h"

namespace avgcost::test {
namespace {

// Drives a RunController against an embedded database and checks what it reports, its outcome and
// the state it leaves in the tables. Each test disconnects db_ and gives the run a Connection of
// its own; tests that query the tables afterwards close that one first. Record must be called
// before Start, so that reports_ holds every kind of report in one list and their order can be
// compared.
class RunControllerTest : public ::testing::Test {
 protected:
  // Records every report as a line, and whether each came on the
  // interface thread.
  void Record(RunController& controller) {
    // The connections below name no receiver, so Qt calls each lambda on the thread that emits the
    // signal. That is what lets the comparison notice a report from another thread; a receiver
    // object would have the call queued to its own thread and hide it.
    auto note = [this](const QString& what) {
      if (QThread::currentThread() != QCoreApplication::instance()->thread()) offThread_ = true;
      reports_ << what;
    };
    QObject::connect(&controller, &RunController::InfoLine, [note](const QString& line) { note(line); });
    QObject::connect(&controller, &RunController::ErrorLine,
                     [note](const QString& line, const QString&) { note("error " + line); });
    QObject::connect(&controller, &RunController::ProgressMax,
                     [note](qsizetype count) { note(QStringLiteral("max %1").arg(count)); });
    QObject::connect(&controller, &RunController::ProgressStep, [note] { note(QStringLiteral("step")); });
    QObject::connect(&controller, &RunController::ProductFinished, [note](const ProductResult& result) {
      note(QStringLiteral("finished ") + QString::fromStdString(result.productId));
    });
    QObject::connect(&controller, &RunController::Ended, [note](const RunOutcome&) { note(QStringLiteral("ended")); });
  }

  ResetOptions FullRun() {
    ResetOptions options;
    options.specifiedDateOn = false;
    return options;
  }

  TestDatabase db_;
  QStringList reports_;
  bool offThread_ = false;
};

TEST_F(RunControllerTest, ReportsArriveOnTheInterfaceThreadInTheRunsOrderAndTheEndComesLast) {
  db_.Exec("INSERT INTO PRODUCT (PROD_ID, STOCK_QTY, BEFORE_QTY, FIRST_COST) VALUES ('P1','Y',10,5)");
  // P2 has no first cost, so it is the product that fails; P1 ends with the average 5.
  db_.Exec("INSERT INTO PRODUCT (PROD_ID, STOCK_QTY, BEFORE_QTY, FIRST_COST) VALUES ('P2','Y',1,NULL)");
  db_.Disconnect();
  Connection connection(db_.Settings());
  RunController controller;
  Record(controller);
  ASSERT_TRUE(controller.Start(connection, 0, [] { return CalendarDate{2024, 3, 3}; }, FullRun()));
  EXPECT_TRUE(controller.Running());
  EXPECT_FALSE(controller.Start(connection, 0, Today, FullRun())) << "one run at a time";
  controller.WaitForEnd();

  EXPECT_FALSE(controller.Running());
  EXPECT_FALSE(offThread_);
  // Both steps come before P1's first line, so a step does not mean a finished product. P2 is
  // still reported finished after its error, and the closing steps follow.
  EXPECT_EQ(reports_, (QStringList{"max 2", "step", "step", "P1重置中..", "P1重置OK..5", "finished P1", "P2重置中..",
                                   "error P2.............期初,2000/01/01,數量:1,金額:", "finished P2", "STEP6..ok",
                                   "成本重置完成...!", "STEP7..ok", "STEP8..ok", "ended"}));
  const RunOutcome& outcome = controller.LastOutcome();
  ASSERT_TRUE(outcome.summary);
  EXPECT_EQ(outcome.summary->end, RunEnd::Complete);
  EXPECT_EQ(outcome.summary->productsFailed, 1u);
  EXPECT_TRUE(outcome.error.isEmpty());
  EXPECT_FALSE(outcome.stopRequested);
}

struct StopCase {
  const char* when;
  bool atOnce;  // else at the first product
  const char* lastLine;
};

TEST_F(RunControllerTest, AStopUndoesTheProductInFlightAndTheClosingBlockRuns) {
  SeedProducts(db_, 2000);
  db_.Disconnect();
  // The order matters: both cases use the same 2,000 products. The stop at once leaves no average
  // behind, so the count in the second case starts from zero.
  const StopCase cases[] = {
      {"at once", true, "stopped before the first product"},
      {"at the first product", false, "stopped after "},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.when);
    reports_.clear();
    Connection connection(db_.Settings());
    RunController controller;
    Record(controller);
    if (!c.atOnce)
      QObject::connect(&controller, &RunController::ProgressStep, &controller, [&] { controller.RequestStop(); });
    ASSERT_TRUE(controller.Start(connection, 0, Today, FullRun()));
    if (c.atOnce) controller.RequestStop();
    controller.WaitForEnd();

    EXPECT_EQ(reports_.back(), QStringLiteral("ended"));
    EXPECT_FALSE(reports_.contains(QStringLiteral("成本重置完成...!")));
    const RunOutcome& outcome = controller.LastOutcome();
    EXPECT_TRUE(outcome.stopRequested);
    EXPECT_TRUE(outcome.error.isEmpty()) << outcome.error.toStdString();
    // A stop that cancels the run's first statements ends it before it can
    // report; the window then says so itself.
    const bool reported = outcome.summary.has_value();
    ASSERT_TRUE(reported || c.atOnce);
    if (reported) {
      EXPECT_EQ(outcome.summary->end, RunEnd::Stopped);
      // The last report is "ended", so the stop line is the one before it. Only its beginning is
      // compared, as a count may follow "stopped after ".
      EXPECT_TRUE(reports_[reports_.size() - 2].startsWith(QString::fromUtf8(c.lastLine)))
          << reports_[reports_.size() - 2].toStdString();
    } else {
      EXPECT_TRUE(outcome.StoppedUnreported());
    }
    const std::size_t done = reported ? outcome.summary->productsDone : 0;
    connection.Close();
    EXPECT_EQ(db_.TriggerStates(), "0000000");
    EXPECT_EQ(db_.Text("SELECT COUNT(*) FROM CARRY_LIST"), "0");
    // Averages stored must equal the products counted as done; one more would mean the product in
    // flight was kept.
    EXPECT_EQ(db_.Text("SELECT COUNT(*) FROM PRODUCT WHERE AVG_COST IS NOT NULL"),
              std::to_string(done));
    db_.Disconnect();
  }
}

TEST_F(RunControllerTest, AnErrorThatEndsTheRunIsPartOfItsOutcome) {
  db_.Disconnect();
  Connection connection(db_.Settings());
  RunController controller;
  Record(controller);
  controller.Start(connection, 7, Today, FullRun());
  controller.WaitForEnd();
  // No error line is reported here: the message reaches the window only through the outcome, which
  // has no summary either.
  EXPECT_EQ(reports_, QStringList{"ended"});
  EXPECT_TRUE(controller.LastOutcome().error.contains(QStringLiteral("Cost_Tax")));
  EXPECT_FALSE(controller.LastOutcome().summary);
}

TEST_F(RunControllerTest, AControllerThatGoesAwayDuringARunStopsItAndWaitsForTheClosingBlock) {
  SeedProducts(db_, 2000);
  db_.Disconnect();
  Connection connection(db_.Settings());
  auto controller = std::make_unique<RunController>();
  QEventLoop untilTheLoop;
  QObject::connect(controller.get(), &RunController::ProgressStep, &untilTheLoop, &QEventLoop::quit);
  // Ended quits the loop too, so a run that finishes without a step fails the assertion below
  // instead of hanging the test.
  QObject::connect(controller.get(), &RunController::Ended, &untilTheLoop, &QEventLoop::quit);
  controller->Start(connection, 0, Today, FullRun());
  untilTheLoop.exec();
  ASSERT_TRUE(controller->Running());
  // The destructor has to wait for the run's end, because the connection the run uses is closed on
  // the next line.
  controller.reset();
  connection.Close();
  EXPECT_EQ(db_.TriggerStates(), "0000000");
  EXPECT_EQ(db_.Text("SELECT COUNT(*) FROM CARRY_LIST"), "0");
}

}  // namespace
}  // namespace avgcost::test
