#pragma once
// What the window remembers of its view from one start to the next: the
// size and place of the window and of the enlarged chart, the share beyond
// which a cost change needs attention, the folder a CSV was last saved in.
// Kept apart from the suite folder's files: those are the store's, shared
// with its other programs; this is one operator's view.
#include <QString>
#include <QVariant>

class QWidget;

namespace avgcost {

// The value remembered under `key`, or `fallback` when there is none.
QVariant RememberedValue(const QString& key, const QVariant& fallback = {});
void Remember(const QString& key, const QVariant& value);

// The widget's window size and place as last remembered under `key`; false,
// the widget left as it is, when none was.
bool RestoreGeometry(QWidget* window, const QString& key);
void RememberGeometry(const QWidget* window, const QString& key);

// Forgets everything remembered: the window starts as designed.
void ForgetRememberedView();

}  // namespace avgcost
