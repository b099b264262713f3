// Every text the operator reads in the window is in one language: the
// locale's (Traditional Chinese under zh_TW, English otherwise), beside the
// designed Chinese labels. A line never mixes the two.
#include <QAbstractButton>
#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QLocale>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QRegularExpression>
#include <QTabWidget>
#include <QTest>
#include <QToolButton>
#include <QTranslator>
#include <memory>

#include "app/translation.h"
#include "support/test_database.h"
#include "window_fixture.h"

namespace avgcost::test {
namespace {

// A line with Chinese and with two English words in a row.
bool Mixed(const QString& line) {
  static const QRegularExpression han(QStringLiteral("\\p{Han}"));
  static const QRegularExpression words(QStringLiteral("[A-Za-z]{2,}[ ,:;()]+[A-Za-z]{2,}"));
  return line.contains(han) && line.contains(words);
}

class WindowLanguage : public WindowFixture {
 protected:
  // What the shown window says: its title, the captions of what is shown,
  // the bar, the tabs and the logs' lines. A cause under an error line is
  // the database's own message, quoted as it came.
  QStringList ShownTexts() {
    QStringList texts{Window().windowTitle()};
    for (QWidget* widget : Window().findChildren<QWidget*>()) {
      if (!widget->isVisible()) continue;
      if (auto* button = qobject_cast<QAbstractButton*>(widget)) texts << button->text();
      if (auto* label = qobject_cast<QLabel*>(widget)) texts << label->text();
      if (auto* box = qobject_cast<QGroupBox*>(widget)) texts << box->title();
      if (auto* bar = qobject_cast<QProgressBar*>(widget)) texts << bar->text();
      if (auto* tabs = qobject_cast<QTabWidget*>(widget))
        for (int i = 0; i < tabs->count(); ++i) texts << tabs->tabText(i);
    }
    for (const char* memo : {"Memo1", "Memo2"})
      for (const QString& line : Lines(memo))
        if (!line.startsWith(QStringLiteral("    "))) texts << line;
    return texts;
  }

  void ExpectOneLanguage(const QStringList& texts) {
    for (const QString& text : texts)
      for (const QString& line : text.split(u'\n')) EXPECT_FALSE(Mixed(line)) << line.toStdString();
  }
};

TEST_F(WindowLanguage, NoLineMixesTwoLanguagesUnderEitherLocale) {
  EXPECT_TRUE(Mixed(QStringLiteral("上次執行 (last run): complete")));  // the check itself
  EXPECT_FALSE(Mixed(QStringLiteral("P1重置OK..5")));
  TestDatabase db;
  SeedProducts(db, 3);
  db.Exec("INSERT INTO PRODUCT (PROD_ID, STOCK_QTY, BEFORE_QTY, FIRST_COST) VALUES ('A','Y',1,NULL)");
  WriteSuiteFile();
  const QLocale saved;
  for (const QLocale& locale : {QLocale(QLocale::Chinese, QLocale::Taiwan), QLocale(QLocale::C)}) {
    SCOPED_TRACE(locale.name().toStdString());
    QLocale::setDefault(locale);
    std::unique_ptr<QTranslator> translator(InstallWindowTranslation(locale));
    // A start-up that cannot reach its database.
    WriteConnections((folder_ / "nowhere.fdb").string());
    errors_.clear();
    MakeWindow();
    Show();
    ASSERT_EQ(errors_.size(), 1u);
    ExpectOneLanguage({errors_[0]});
    ExpectOneLanguage(ShownTexts());
    // A full run with a failed product, then the next start's last report.
    WriteConnections(db.Path());
    MakeWindow();
    Show();
    Find<QCheckBox>("CheckBox2")->setChecked(false);
    QTest::mouseClick(Find<QToolButton>("SpeedButton1"), Qt::LeftButton);
    ASSERT_GT(Lines("Memo1").size(), 8);
    ExpectOneLanguage(ShownTexts());
    MakeWindow();
    Show();
    Find<QTabWidget>("PageControl1")->setCurrentIndex(2);
    ASSERT_TRUE(Find<QLabel>("KeptRun")->isVisible());
    ExpectOneLanguage(ShownTexts());
    window_.reset();
  }
  QLocale::setDefault(saved);
}

}  // namespace
}  // namespace avgcost::test
