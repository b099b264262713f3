#pragma once
// Before a real run in the window: the suite's other programs attached to
// the database are named, with what the run means for them, and the
// operator goes on, waits for them to detach, or cancels.
#include <QString>
#include <functional>

#include "engine/other_attachments.h"

class QWidget;

namespace avgcost {

class Connection;

enum class OthersAnswer { GoOn, Wait, Cancel };

// The question in the operator's language: how many programs, who, and
// that their sales will not update stock while the reset runs.
QString OthersQuestionText(const AttachmentsSeen& seen);

// The question as a message box with its three buttons (no Wait when the
// others cannot be seen: there is nothing to wait for).
OthersAnswer AskAboutOthersInBox(QWidget* parent, const QString& question, bool canWait);

// A box that says whom it waits for and looks again every second; it
// closes itself once nobody else has been attached for kIdleQuietFor.
// False when the operator cancelled the wait.
bool WaitForOthersToDetach(QWidget* parent, Connection& connection);

// The whole exchange before a real run: true when the run may start.
// `ask` replaces the message box (tests).
bool OthersAgreeToRun(QWidget* parent, Connection& connection,
                      const std::function<OthersAnswer(const QString&)>& ask);

}  // namespace avgcost
