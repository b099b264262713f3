#include "app/window_fonts.h"

#include <QFontDatabase>
#include <QStringList>

namespace avgcost {

QFont SuiteFont(const QString& family, int pixelHeight) {
  // Tried in order, per character: the named font, its metric look-alikes,
  // then a Chinese font that also has Latin letters, so that where the named
  // font is missing every line of a log has the same height.
  const QStringList families{family,
                             QStringLiteral("Microsoft Sans Serif"),
                             QStringLiteral("Liberation Sans"),
                             QStringLiteral("Arimo"),
                             QStringLiteral("Noto Sans CJK TC"),
                             QStringLiteral("Noto Sans TC"),
                             QStringLiteral("Microsoft JhengHei"),
                             QStringLiteral("PMingLiU"),
                             QStringLiteral("AR PL UMing TW"),
                             QStringLiteral("Noto Sans CJK SC"),
                             QStringLiteral("WenQuanYi Micro Hei"),
                             QStringLiteral("DejaVu Sans")};
  // Only installed families: fontconfig would answer a missing one with
  // its own substitute, which has no Chinese and is taller or shorter.
  const QStringList installed = QFontDatabase::families();
  QStringList available;
  for (const QString& name : families)
    if (installed.contains(name, Qt::CaseInsensitive)) available << name;
  QFont font;
  if (!available.isEmpty()) font.setFamilies(available);
  font.setStyleHint(QFont::SansSerif);
  font.setPixelSize(pixelHeight);
  return font;
}

}  // namespace avgcost
