// The window's texts under a Chinese locale: its own summary line, and Qt's
// own dialogs and buttons from Debian's Qt translations.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QFileInfo>
#include <QLibraryInfo>
#include <QLocale>
#include <QRegularExpression>
#include <QTranslator>
#include <memory>

#include "app/cost_summary_text.h"
#include "app/translation.h"

namespace avgcost::test {
namespace {

// Sets the default locale for one test and puts the old one back.
class DefaultLocale {
 public:
  explicit DefaultLocale(const QLocale& locale) { QLocale::setDefault(locale); }
  ~DefaultLocale() { QLocale::setDefault(saved_); }

 private:
  QLocale saved_;
};

struct SummaryCase {
  QLocale locale;
  bool preview;
  const char* text;
};

TEST(Translation, TheCostSummarySpeaksTheLocalesLanguageWithGroupedNumbers) {
  CostReportSummary summary;
  summary.reset = 4478;
  summary.failed = 2;
  summary.changedOverOnePercent = 31;
  summary.totalValueChange = -15230.5;
  const SummaryCase cases[] = {
      {QLocale(QLocale::Chinese, QLocale::Taiwan), false,
       "重置 4,478 項，失敗 2 項，成本變動超過 1% 者 31 項，庫存金額變動合計 -15,230.50"},
      {QLocale(QLocale::Chinese, QLocale::Taiwan), true,
       "預覽，未寫入任何資料：可重置 4,478 項，失敗 2 項，成本將變動超過 1% 者 31 項，寫入後庫存金額變動合計 "
       "-15,230.50"},
      {QLocale(QLocale::English, QLocale::UnitedStates), false,
       "reset 4,478, failed 2, changed by more than 1 %: 31, total stock value change: -15,230.50"},
      {QLocale(QLocale::German, QLocale::Germany), true,
       "preview, nothing written: would reset 4.478, failed 2, would change by more than 1 %: 31, stock value change "
       "if written: -15.230,50"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.locale.name().toStdString());
    DefaultLocale locale(c.locale);
    std::unique_ptr<QTranslator> translator(InstallWindowTranslation(c.locale));
    EXPECT_EQ(CostSummaryText(summary, c.preview), QString::fromUtf8(c.text));
  }
}

// Qt's own words (a message box's buttons, the save dialog) come from the
// machine's Qt translations, which the package brings along.
TEST(Translation, QtsOwnDialogsAndButtonsAreChineseWhereQtsTranslationsAreInstalled) {
  const QString qtTexts = QLibraryInfo::path(QLibraryInfo::TranslationsPath) + QStringLiteral("/qtbase_zh_TW.qm");
  if (!QFileInfo::exists(qtTexts)) GTEST_SKIP() << qtTexts.toStdString() << " is missing (qt6-translations-l10n)";
  struct Text {
    const char* context;
    const char* source;
  };
  const Text texts[] = {{"QPlatformTheme", "OK"},
                        {"QPlatformTheme", "Cancel"},
                        {"QPlatformTheme", "Save"},
                        {"QFileDialog", "Save As"},
                        {"QFileDialog", "File &name:"}};
  {
    std::unique_ptr<QTranslator> translator(InstallWindowTranslation(QLocale(QLocale::Chinese, QLocale::Taiwan)));
    ASSERT_NE(translator, nullptr);
    for (const auto& t : texts) {
      const QString shown = QCoreApplication::translate(t.context, t.source);
      EXPECT_NE(shown, QString::fromUtf8(t.source)) << t.context << " " << t.source;
      EXPECT_TRUE(shown.contains(QRegularExpression(QStringLiteral("\\p{Han}")))) << shown.toStdString();
    }
  }
  // Gone with the window's translation, and none for other languages.
  std::unique_ptr<QTranslator> none(InstallWindowTranslation(QLocale(QLocale::German, QLocale::Germany)));
  EXPECT_EQ(none, nullptr);
  for (const auto& t : texts)
    EXPECT_EQ(QCoreApplication::translate(t.context, t.source), QString::fromUtf8(t.source)) << t.source;
}

}  // namespace
}  // namespace avgcost::test
