#include "app/remembered_view.h"

#include <QByteArray>
#include <QSettings>
#include <QWidget>

namespace avgcost {
namespace {

// ~/.config/avgcost-window/view.ini: not ~/.config/avgcost-reset, whose
// mere existence makes it the suite folder of the installed programs.
QSettings Store() { return QSettings(QSettings::IniFormat, QSettings::UserScope, "avgcost-window", "view"); }

}  // namespace

QVariant RememberedValue(const QString& key, const QVariant& fallback) { return Store().value(key, fallback); }

void Remember(const QString& key, const QVariant& value) { Store().setValue(key, value); }

bool RestoreGeometry(QWidget* window, const QString& key) {
  const QByteArray geometry = Store().value(key).toByteArray();
  return !geometry.isEmpty() && window->restoreGeometry(geometry);
}

void RememberGeometry(const QWidget* window, const QString& key) { Store().setValue(key, window->saveGeometry()); }

void ForgetRememberedView() { Store().clear(); }

}  // namespace avgcost
