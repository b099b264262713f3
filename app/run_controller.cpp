#include "app/run_controller.h"

#include <QCoreApplication>
#include <QEvent>
#include <QEventLoop>
#include <exception>

#include "app/qt_text.h"
#include "db/db_error.h"
#include "settings/printable_text.h"

namespace avgcost {
// Takes the run's reports on the worker thread and hands each to the
// controller's thread as a queued call: one queue keeps them in order, and
// the end is queued after all of them.
class RunController::Relay final : public RunObserver {
 public:
  explicit Relay(RunController* controller) : controller_(controller) {}

  // The lines as the day's log writes them: no control character of a
  // product id or a database's message reaches the window's logs; a
  // cause's own line breaks are kept, for the window to indent.
  void InfoLine(const std::string& line) override {
    Post([text = FromUtf8(PrintableText(line))](RunController& c) { emit c.InfoLine(text); });
  }
  void ErrorLine(const std::string& line, const std::string& cause) override {
    Post([text = FromUtf8(PrintableText(line)), why = FromUtf8(PrintableText(cause, "\n"))](RunController& c) {
      emit c.ErrorLine(text, why);
    });
  }
  void PreparationStarted(PreparationStep step) override {
    Post([step](RunController& c) { emit c.PreparationStarted(step); });
  }
  void OthersAttached(const AttachmentsSeen& seen) override {
    Post([seen](RunController& c) { emit c.OthersAttached(seen); });
  }
  void OthersWrote(const WritesWhileTriggersOff& writes) override {
    Post([writes](RunController& c) { emit c.OthersWrote(writes); });
  }
  void ProgressMax(std::size_t count) override {
    Post([count](RunController& c) { emit c.ProgressMax(static_cast<qsizetype>(count)); });
  }
  void ProgressStep() override {
    Post([](RunController& c) { emit c.ProgressStep(); });
  }
  void StocktakeCleared() override {
    Post([](RunController& c) { emit c.StocktakeCleared(); });
  }
  void ProductFinished(const ProductResult& result) override {
    Post([result](RunController& c) { emit c.ProductFinished(result); });
  }
  void ProductPending(const ProductResult& result) override {
    Post([result](RunController& c) { emit c.ProductPending(result); });
  }
  void Committing(std::size_t count) override {
    Post([count](RunController& c) { emit c.Committing(static_cast<qsizetype>(count)); });
  }
  void ClosingStarted() override {
    Post([](RunController& c) { emit c.ClosingStarted(); });
  }
  void RunEnded(const RunSummary& summary) override {
    Post([summary](RunController& c) { c.outcome_.summary = summary; });
  }

  template <class Fn>
  void Post(Fn fn) {
    RunController* controller = controller_;
    QMetaObject::invokeMethod(
        controller, [controller, fn] { fn(*controller); }, Qt::QueuedConnection);
  }

 private:
  RunController* controller_;
};

RunController::RunController(QObject* parent) : QObject(parent), relay_(std::make_unique<Relay>(this)) {}

RunController::~RunController() {
  if (!running_) return;
  RequestStop();
  worker_.join();
  // The queued reports die with this object.
}

bool RunController::Start(Connection& connection, int costTax, Clock clock, const ResetOptions& options,
                          RunObserver* alsoTell) {
  if (running_) return false;
  running_ = true;
  outcome_ = {};
  failure_.clear();
  failureThrown_ = nullptr;
  std::vector<RunObserver*> observers{relay_.get()};
  if (alsoTell) observers.push_back(alsoTell);
  fan_ = std::make_unique<ObserverFan>(observers);
  run_ = std::make_unique<ResetRun>(connection, *fan_, costTax, std::move(clock));
  worker_ = std::thread([this, options] {
    QString failure;
    std::exception_ptr thrown;
    try {
      run_->Run(options);
    } catch (const CancelledError& e) {
      // A stop cancelled a statement before the loop; the error is only
      // news when nobody asked for it (Finish decides).
      failure = FromUtf8(e.what());
      cancelled_ = true;
    } catch (const std::exception& e) {
      failure = FromUtf8(e.what());
      thrown = std::current_exception();
    } catch (...) {
      failure = QStringLiteral("The run ended with an unknown error.");
    }
    failure_ = failure;
    failureThrown_ = thrown;
    QMetaObject::invokeMethod(
        this, [this] { Finish(); }, Qt::QueuedConnection);
  });
  return true;
}

void RunController::RequestStop() {
  if (!running_ || outcome_.stopRequested) return;
  outcome_.stopRequested = true;
  run_->RequestStop();
}

void RunController::WaitForEnd() {
  if (!running_) return;
  QEventLoop loop;
  connect(this, &RunController::Ended, &loop, &QEventLoop::quit);
  loop.exec();
  if (!running_) return;
  // The application is quitting and ended every event loop: wait for the
  // worker here and deliver what it reported, in order.
  worker_.join();
  QCoreApplication::sendPostedEvents(this, QEvent::MetaCall);
}

void RunController::Finish() {
  if (!running_) return;
  if (worker_.joinable()) worker_.join();
  const bool asked = cancelled_ && outcome_.stopRequested;
  outcome_.error = asked ? QString() : failure_;
  outcome_.failure = asked ? nullptr : failureThrown_;
  cancelled_ = false;
  outcome_.triggersLeftOff = run_->TriggersLeftOffText();
  run_.reset();
  running_ = false;
  emit Ended(outcome_);
}

}  // namespace avgcost
