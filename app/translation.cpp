#include "app/translation.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QTranslator>

namespace avgcost {

QTranslator* InstallWindowTranslation(const QLocale& locale) {
  if (locale.language() != QLocale::Chinese) return nullptr;
  auto* translator = new QTranslator(QCoreApplication::instance());
  // Compiled in at build time from app/translations.
  if (!translator->load(QStringLiteral(":/i18n/avgcost-reset_zh_TW.qm")) ||
      !QCoreApplication::installTranslator(translator)) {
    delete translator;
    return nullptr;
  }
  // Qt's own texts (the buttons of a message box) where Debian's Qt
  // translations are installed; without them they stay English.
  auto* qtTexts = new QTranslator(translator);
  if (qtTexts->load(QLocale(QLocale::Chinese, QLocale::Taiwan), QStringLiteral("qtbase"), QStringLiteral("_"),
                    QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
    QCoreApplication::installTranslator(qtTexts);
  return translator;
}

}  // namespace avgcost
