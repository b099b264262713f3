#pragma once
// The suite's fonts where the machine has them, otherwise a close sans-serif
// of the same pixel height; a Chinese font follows so captions and log lines
// in Chinese render.
#include <QFont>
#include <QString>

namespace avgcost {

QFont SuiteFont(const QString& family, int pixelHeight);

inline QFont WindowFont() { return SuiteFont(QStringLiteral("MS Sans Serif"), 11); }
inline QFont LogFont() { return SuiteFont(QStringLiteral("Arial"), 12); }

}  // namespace avgcost
