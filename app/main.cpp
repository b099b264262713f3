// avgcost-reset: the average cost reset window.
#include <QApplication>
#include <QCheckBox>
#include <QDialog>
#include <QImage>
#include <QPainter>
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
  // AVGCOST_SCREENSHOT=file.png saves a picture of the window, its title
  // drawn above it, or of the message it shows, AVGCOST_SCREENSHOT_AFTER
  // seconds after the start (0.5 by default), then quits, stopping a run
  // it may have started (for the documentation).
  avgcost::TFormAvgCostReSet* window = nullptr;
  bool quitting = false;
  const QString screenshot = qEnvironmentVariable("AVGCOST_SCREENSHOT");
  if (!screenshot.isEmpty()) {
    bool given = false;
    const double after = qEnvironmentVariable("AVGCOST_SCREENSHOT_AFTER").toDouble(&given);
    QTimer::singleShot(static_cast<int>((given ? after : 0.5) * 1000), [&] {
      QWidget* shown = QApplication::activeModalWidget();
      QImage picture;
      if (shown) {
        picture = shown->grab().toImage();
      } else if (window) {
        const QImage inside = window->grab().toImage();
        picture = QImage(inside.width(), inside.height() + 24, QImage::Format_RGB32);
        picture.fill(QColor(60, 60, 60));
        QPainter painter(&picture);
        painter.setPen(Qt::white);
        painter.setFont(window->font());
        painter.drawText(QRect(8, 0, inside.width() - 16, 24), Qt::AlignVCenter | Qt::AlignLeft, window->windowTitle());
        painter.drawImage(0, 24, inside);
      }
      const bool saved = !picture.isNull() && picture.save(screenshot, "PNG");
      quitting = true;
      if (window) {
        window->CloseOnRequest();
      } else if (auto* box = qobject_cast<QDialog*>(shown)) {
        box->done(0);
      }
      QApplication::exit(saved ? 0 : 1);
    });
  }
  avgcost::TFormAvgCostReSet form;
  window = &form;
  // A signal while the window was being made: it ends before it is shown,
  // without saving Bill.ini, which it has not read yet.
  if (closeSignals.Requested() || quitting) return 0;
  // During a run a signal stops it and the window closes once the run has
  // ended; otherwise the window closes at once, saving Bill.ini as usual.
  QObject::connect(&closeSignals, &avgcost::CloseSignals::Received, &form, [&form] { form.CloseOnRequest(); });
  form.show();

  // AVGCOST_RUN_AT_START=1 clicks "確認重置" once the window is shown, as
  // the operator would (scripted tries, the signal test); =full clears
  // "指定日期" first, for a run over every stocked product,
  // =full-history also ticks "歷史更動" and =preview ticks the preview
  // box for a full run. AVGCOST_STOP_AFTER clicks "停止" that many seconds
  // after the start.
  const QString runAtStart = qEnvironmentVariable("AVGCOST_RUN_AT_START");
  const bool history = runAtStart == QLatin1String("full-history");
  const bool preview = runAtStart == QLatin1String("preview");
  if (runAtStart == QLatin1String("1") || runAtStart == QLatin1String("full") || history || preview) {
    QTimer::singleShot(0, &form, [&form, full = runAtStart != QLatin1String("1"), history, preview] {
      if (auto* date = form.findChild<QCheckBox*>(QStringLiteral("CheckBox2")); date && full) date->setChecked(false);
      if (auto* box = form.findChild<QCheckBox*>(QStringLiteral("CheckBox1")); box && history) box->setChecked(true);
      if (auto* box = form.findChild<QCheckBox*>(QStringLiteral("CheckBoxPreview")); box && preview)
        box->setChecked(true);
      if (auto* confirm = form.findChild<QToolButton*>(QStringLiteral("SpeedButton1"))) confirm->click();
    });
  }
  bool stopGiven = false;
  const double stopAfter = qEnvironmentVariable("AVGCOST_STOP_AFTER").toDouble(&stopGiven);
  if (stopGiven) {
    QTimer::singleShot(static_cast<int>(stopAfter * 1000), &form, [&form] {
      if (auto* stop = form.findChild<QToolButton*>(QStringLiteral("SpeedButton1")); stop && form.Running())
        stop->click();
    });
  }
  return application.exec();
}
