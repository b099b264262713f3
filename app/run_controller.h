#pragma once
// The life of one reset run, apart from any window: the run works on a
// thread of its own so the interface keeps repainting, its reports come back
// as signals on the controller's thread in the order the run made them, a
// stop may be asked for at any time, and the end says how the run ended.
#include <QObject>
#include <QString>
#include <exception>
#include <memory>
#include <optional>
#include <thread>

#include "db/connection.h"
#include "engine/calendar.h"
#include "engine/observer_fan.h"
#include "engine/reset_options.h"
#include "engine/reset_run.h"
#include "engine/run_observer.h"

namespace avgcost {

// How a run ended.
struct RunOutcome {
  // The run's own account, given once its closing block has run; none when
  // an error or a stop ended it before its product loop.
  std::optional<RunSummary> summary;
  // The error that ended the run, as it was thrown, and its text; empty
  // when none did.
  std::exception_ptr failure;
  QString error;
  bool stopRequested = false;
  // The run switched the stock triggers off and could not switch them on
  // again: the suite's other programs work without them until the next
  // start or run switches them on.
  std::string triggersLeftOff;  // which stock triggers the run left off; empty: none
  // A stop ended it before the product loop, and the run had no chance to
  // say so itself.
  bool StoppedUnreported() const { return stopRequested && error.isEmpty() && !summary; }
};

class RunController : public QObject {
  Q_OBJECT

 public:
  explicit RunController(QObject* parent = nullptr);
  // A run still going is stopped and waited for; its remaining reports are
  // not delivered.
  ~RunController() override;

  bool Running() const { return running_; }

  // Starts a run of `options` on `connection`, which must outlive it.
  // Returns false, doing nothing, while a run lasts.
  // `alsoTell`, when given, hears every report on the run's own thread
  // (it must not touch the interface) and must outlive the run.
  bool Start(Connection& connection, int costTax, Clock clock, const ResetOptions& options,
             RunObserver* alsoTell = nullptr);
  // Asks the run to end early: the product in flight is undone, the
  // closing block runs. Only the first request of a run reaches it: each
  // one cancels the statement that runs, and the closing block's must run.
  void RequestStop();
  bool StopRequested() const { return outcome_.stopRequested; }
  // Runs the event loop until the run has ended and Ended was emitted.
  void WaitForEnd();

  // The last run's ending (the one Ended carried).
  const RunOutcome& LastOutcome() const { return outcome_; }

 signals:
  void InfoLine(const QString& line);
  void ErrorLine(const QString& line, const QString& cause);
  void PreparationStarted(avgcost::PreparationStep step);
  // Who else is attached as the run begins.
  void OthersAttached(const avgcost::AttachmentsSeen& seen);
  // Others wrote while the stock triggers were off (or could not be counted).
  void OthersWrote(const avgcost::WritesWhileTriggersOff& writes);
  void ProgressMax(qsizetype count);
  void ProgressStep();
  void StocktakeCleared();
  void ProductFinished(const avgcost::ProductResult& result);
  // A product walked whose writes wait for the next commit.
  void ProductPending(const avgcost::ProductResult& result);
  // The products walked since the last commit are being committed.
  void Committing(qsizetype count);
  // The product loop is over and the closing block begins.
  void ClosingStarted();
  // Last of a run's signals: the closing block has finished (or the run
  // failed) and every report before it was delivered.
  void Ended(const avgcost::RunOutcome& outcome);

 private:
  class Relay;

  void Finish();

  std::unique_ptr<Relay> relay_;
  std::unique_ptr<ObserverFan> fan_;
  std::unique_ptr<ResetRun> run_;
  std::thread worker_;
  bool running_ = false;
  RunOutcome outcome_;
  // Set by the worker before it posts the end; read after the join.
  QString failure_;
  std::exception_ptr failureThrown_;
  bool cancelled_ = false;
};

}  // namespace avgcost
