// avgcost-reset: the average cost reset window.
#include <QApplication>
#include <QPixmap>
#include <QTimer>
#include <QToolButton>
#include <cstdio>
#include <exception>

#include "app/close_signals.h"
#include "app/form_avg_cost_reset.h"
#include "app/translation.h"
#include "db/opening_watch.h"
#include "process/opening_stop.h"
#include "process/stop_signal_set.h"

int main(int argc, char* argv[]) {
  // Before any thread exists and before the database client is loaded:
  // SIGINT, SIGTERM and SIGHUP then reach nobody but CloseSignals below.
  try {
    avgcost::BlockStopSignals();
    // The event loop that reads them does not turn while the window opens
    // the database: a signal then ends the program from the opening's watch.
    avgcost::SetOpeningWaitPolicy(avgcost::EndOnStopSignalWhileOpening);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "avgcost-reset: %s\n", e.what());
    return 1;
  }
  QApplication application(argc, argv);
  avgcost::InstallWindowTranslation();
  // Read before the window is made, so a start-up message it shows (the
  // settings could not be read, the database not reached) gives way to a
  // signal too.
  avgcost::CloseSignals closeSignals;
  avgcost::TFormAvgCostReSet form;
  // A signal while the window was being made: it ends before it is shown,
  // without saving Bill.ini, which it has not read yet.
  if (closeSignals.Requested()) return 0;
  // During a run a signal stops it and the window closes once the run has
  // ended; otherwise the window closes at once, saving Bill.ini as usual.
  QObject::connect(&closeSignals, &avgcost::CloseSignals::Received, &form, [&form] { form.CloseOnRequest(); });
  form.show();

  // AVGCOST_SCREENSHOT=file.png saves a picture of the window once it is
  // drawn, then quits without a run (for the documentation).
  const QString screenshot = qEnvironmentVariable("AVGCOST_SCREENSHOT");
  if (!screenshot.isEmpty()) {
    QTimer::singleShot(500, &form, [&] {
      const bool saved = form.grab().save(screenshot, "PNG");
      form.close();
      QApplication::exit(saved ? 0 : 1);
    });
  }
  // AVGCOST_RUN_AT_START=1 clicks "確認重置" once the window is shown, as
  // the operator would (scripted tries, the signal test).
  if (qEnvironmentVariableIntValue("AVGCOST_RUN_AT_START") == 1) {
    QTimer::singleShot(0, &form, [&form] {
      if (auto* confirm = form.findChild<QToolButton*>(QStringLiteral("SpeedButton1"))) confirm->click();
    });
  }
  return application.exec();
}
