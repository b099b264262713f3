// avgcost-reset: the average cost reset window.
#include <QApplication>
#include <QPixmap>
#include <QTimer>

#include "app/form_avg_cost_reset.h"

int main(int argc, char* argv[]) {
  QApplication application(argc, argv);
  avgcost::TFormAvgCostReSet form;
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
  return application.exec();
}
