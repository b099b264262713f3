#pragma once
// The window's own messages in the operator's language: Traditional Chinese
// for a Chinese locale (the window itself is Chinese), English otherwise.
// The database's and the run's messages stay as they are given.
#include <QLocale>

class QTranslator;

namespace avgcost {

// Installs the translation for `locale` into the application and returns
// it (the application's child), or nullptr when the messages stay English.
QTranslator* InstallWindowTranslation(const QLocale& locale = QLocale());

}  // namespace avgcost
