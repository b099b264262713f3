/*
 * Turns a snapshot of a run's figures into the one line its progress bar shows. ProgressCaption
 * hands a stopping run to StopCaption first; otherwise the phase picks the sentence and, past
 * preparation, f.settled decides whether a time left appears in it. Nothing is kept between calls.
 */
#include "app/progress_caption.h"

#include <QCoreApplication>
#include <QLocale>

#include "app/operator_texts.h"
#include "app/qt_text.h"

namespace avgcost {
namespace {

// Free functions have no tr() of their own, so the context is named here; translations are looked
// up under exactly this string.
QString Tr(const char* text) { return QCoreApplication::translate("avgcost::ProgressCaption", text); }
QString Clock(long seconds) { return QString::fromStdString(ClockText(seconds)); }
QString Count(std::size_t n) { return QLocale().toString(static_cast<qulonglong>(n)); }

// Preparing and walking show stopSeconds, the two later phases phaseSeconds; only those two can
// give a time left, and only once it has settled.
QString StopCaption(const ProgressFigures& f) {
  const QString phase = Clock(f.phaseSeconds), left = Clock(f.secondsLeft);
  switch (f.phase) {
    case RunPhase::Preparing:
      // One arg call with both texts fills the places in a single pass, so a %2 inside the step's
      // words would stay as it is.
      return Tr("stopping: cancelling %1 %2").arg(PreparationStepText(f.step), Clock(f.stopSeconds));
    case RunPhase::Walking:
      return Tr("stopping: undoing the product in flight %1").arg(Clock(f.stopSeconds));
    case RunPhase::Committing:
      return f.settled ? Tr("stopping: writing the %1 products calculated before the stop %2  left about %3")
                             .arg(Count(f.committing), phase, left)
                       : Tr("stopping: writing the %1 products calculated before the stop %2")
                             .arg(Count(f.committing), phase);
    case RunPhase::Closing:
      return f.settled ? Tr("stopping: finishing... %1  left about %2").arg(phase, left)
                       : Tr("stopping: finishing... %1").arg(phase);
  }
  return {};
}

}  // namespace

QString PreparationStepText(PreparationStep step) { return OperatorLine(FromUtf8(PreparationLine(step))); }

QString ProgressCaption(const ProgressFigures& f) {
  if (f.stopping) return StopCaption(f);
  const QString done = Count(f.done), total = Count(f.total);
  const QString spent = Clock(f.secondsSpent), phase = Clock(f.phaseSeconds), left = Clock(f.secondsLeft);
  switch (f.phase) {
    case RunPhase::Preparing:
      return Tr("preparing: %1 %2  spent %3").arg(PreparationStepText(f.step), phase, spent);
    case RunPhase::Walking:
      if (!f.settled) return Tr("%1 / %2 products  estimating...  spent %3").arg(done, total, spent);
      // The rate keeps one decimal: 133.46 reads 133.5/s.
      return Tr("%1 / %2 products  %3/s  left %4  spent %5")
          .arg(done, total, QLocale().toString(f.perSecond, 'f', 1), left, spent);
    case RunPhase::Committing:
      if (!f.settled)
        return Tr("%1 / %2 products  writing %3 to the database %4  spent %5")
            .arg(done, total, Count(f.committing), phase, spent);
      return Tr("%1 / %2 products  writing %3 to the database %4  left %5  spent %6")
          .arg(done, total, Count(f.committing), phase, left, spent);
    case RunPhase::Closing:
      if (!f.settled) return Tr("finishing... %1  spent %2").arg(phase, spent);
      return Tr("finishing... %1  left about %2  spent %3").arg(phase, left, spent);
  }
  // Reached only by a value outside the listed phases; the caption is then empty.
  return {};
}

QString ProgressEndCaption(std::size_t done, std::size_t total, long seconds) {
  return Tr("%1 / %2 products  done in %3").arg(Count(done), Count(total), Clock(seconds));
}

}  // namespace avgcost
