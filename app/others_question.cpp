/*
 * Holds a run back until the operator has decided what to do about other programs attached to the
 * database. OthersAgreeToRun looks once, lets the run start when nobody is there, and otherwise
 * asks, by the message box or by the function given in its place. Choosing to wait opens a second
 * box that polls the same connection until the database has been quiet long enough. All of this
 * happens in the caller's thread, with the boxes running their own event loops.
 */
#include "app/others_question.h"

#include <QCoreApplication>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>
#include <chrono>

#include "app/qt_text.h"
#include "db/connection.h"

namespace avgcost {
namespace {

QString Tr(const char* text) { return QCoreApplication::translate("avgcost::OthersQuestion", text); }

const QString kTitle = QStringLiteral("平均成本重置作業");

// Each name brings its own leading line break, so the list can be appended straight to a sentence,
// and an empty list adds nothing.
QString Names(const AttachmentsSeen& seen) {
  QString names;
  for (const OtherAttachment& other : seen.others) names += QStringLiteral("\n  • ") + FromUtf8(other.Describe());
  return names;
}

}  // namespace

QString OthersQuestionText(const AttachmentsSeen& seen) {
  QString text;
  // Only a look that was incomplete and found nobody is worded as "could not check". If it was
  // incomplete but did see someone, those programs are named.
  if (!seen.complete && seen.others.empty())
    text = Tr("Could not check whether other programs are attached to the database: the database user %1 may see "
              "only its own attachments.")
               .arg(FromUtf8(seen.user));
  else
    text = Tr("Other programs attached to the database: %1").arg(seen.others.size()) + Names(seen);
  return text + QStringLiteral("\n\n") +
         Tr("While the reset runs the stock triggers are off: sales or receipts they record meanwhile do not update "
            "stock (the suite's stock recount mends it), and the run commits often so they do not wait for it.\n\n"
            "Go on now, wait until they have detached, or cancel?");
}

OthersAnswer AskAboutOthersInBox(QWidget* parent, const QString& question, bool canWait) {
  QMessageBox box(QMessageBox::Warning, kTitle, question, QMessageBox::NoButton, parent);
  box.setObjectName(QStringLiteral("OthersQuestion"));
  QPushButton* goOn = box.addButton(Tr("&Go on"), QMessageBox::AcceptRole);
  QPushButton* wait = canWait ? box.addButton(Tr("&Wait"), QMessageBox::ActionRole) : nullptr;
  QPushButton* cancel = box.addButton(Tr("&Cancel"), QMessageBox::RejectRole);
  // Enter takes the harmless choice: waiting where that is possible, otherwise cancelling. Going
  // on needs a deliberate click or its shortcut.
  box.setDefaultButton(wait ? wait : cancel);
  box.setEscapeButton(cancel);
  box.exec();
  if (box.clickedButton() == goOn) return OthersAnswer::GoOn;
  if (wait && box.clickedButton() == wait) return OthersAnswer::Wait;
  // Escape and closing the box also end here, since cancel is the escape button.
  return OthersAnswer::Cancel;
}

bool WaitForOthersToDetach(QWidget* parent, Connection& connection) {
  QMessageBox box(QMessageBox::Information, kTitle, {}, QMessageBox::Cancel, parent);
  box.setObjectName(QStringLiteral("OthersWait"));
  using Clock = std::chrono::steady_clock;
  // Start of the current quiet spell. Every look that finds someone moves it forward, so a program
  // that detaches and comes back makes the full wait begin again.
  auto quietSince = Clock::now();
  bool idle = false;
  auto look = [&] {
    AttachmentsSeen seen;
    try {
      seen = LookAtOtherAttachments(connection);
    } catch (const std::exception&) {
      seen.complete = false;  // the run says what went wrong with the database
    }
    if (!seen.others.empty()) quietSince = Clock::now();
    if (seen.Idle() && Clock::now() - quietSince >= kIdleQuietFor) {
      // This flag, not the box's result code, tells a finished wait from a cancelled one.
      idle = true;
      box.done(QMessageBox::Ok);
      return;
    }
    box.setText(seen.others.empty()
                    ? Tr("The other programs have detached; the reset starts in a few seconds if none attaches again.")
                    : Tr("Waiting for the other programs to detach: %1").arg(seen.others.size()) + Names(seen));
  };
  // Declared after the box and the lambda, so it is destroyed before them and cannot call look
  // once the locals it refers to are gone.
  QTimer timer;
  QObject::connect(&timer, &QTimer::timeout, &box, look);
  timer.start(1000);
  // The first look is made at once, so the box opens with its text instead of staying blank until
  // the first tick.
  look();
  // Calling done on a box that is not open yet does not keep a later exec from showing it, so the
  // flag is checked first.
  if (!idle) box.exec();
  return idle;
}

bool OthersAgreeToRun(QWidget* parent, Connection& connection,
                      const std::function<OthersAnswer(const QString&)>& ask) {
  AttachmentsSeen seen;
  try {
    seen = LookAtOtherAttachments(connection);
  } catch (const std::exception&) {
    return true;  // the run meets the same failure and says it as it should
  }
  if (seen.Idle()) return true;
  const QString question = OthersQuestionText(seen);
  // With nobody visible there is no one whose leaving could be noticed, so waiting is not offered.
  const bool canWait = !seen.others.empty();
  switch (ask ? ask(question) : AskAboutOthersInBox(parent, question, canWait)) {
    case OthersAnswer::GoOn:
      return true;
    case OthersAnswer::Wait:
      // A function passed as `ask` is not told whether waiting is possible. If it answers Wait
      // when it is not, the run does not start, the same as a cancel.
      return canWait && WaitForOthersToDetach(parent, connection);
    case OthersAnswer::Cancel:
      break;
  }
  return false;
}

}  // namespace avgcost
