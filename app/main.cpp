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
#include "engine/stop_signal_set.h"

int main(int argc, char* argv[]) {
  // Before any thread exists and before the database client is loaded:
  // SIGINT, SIGTERM and SIGHUP then reach nobody but CloseSignals below.
  try {
    avgcost::BlockStopSignals();
  } catch (const std::exception& e) {
    std::fprintf(stderr, "avgcost-reset: %s\n", e.what());
    return 1;
  }
  QApplication application(argc, argv);
  avgcost::InstallWindowTranslation();
  avgcost::TFormAvgCostReSet form;
  // During a run a signal stops it and the window closes once the run has
  // ended; otherwise the window closes at once, saving Bill.ini as usual.
  avgcost::CloseSignals closeSignals;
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
