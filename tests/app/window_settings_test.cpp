// The suite settings and the database probe at creation, and the stocktake
// options kept in Bill.ini between starts.
#include <QCheckBox>
#include <QLineEdit>
#include <QTest>
#include <QTranslator>
#include <cstdlib>
#include <functional>

#include "app/masked_date_edit.h"
#include "app/translation.h"
#include "settings/big5.h"
#include "support/test_database.h"
#include "window_fixture.h"

namespace avgcost::test {
namespace {

class WindowSettings : public WindowFixture {
 protected:
  void SetUp() override {
    WriteSuiteFile();
    WriteConnections(db_.Path());
    db_.Disconnect();
  }

  QString Text(const char* edit) { return Find<MaskedDateEdit>(edit)->MaskText(); }
  bool Checked(const char* box) { return Find<QCheckBox>(box)->isChecked(); }

  TestDatabase db_;
};

struct DefaultCase {
  CalendarDate today;
  const char* shown;
};

TEST_F(WindowSettings, CreationSetsTheSpecifiedDateTwoDaysBack) {
  const DefaultCase cases[] = {
      {{2024, 3, 1}, "2024/02/28"}, {{2023, 3, 1}, "2023/02/27"}, {{2024, 1, 1}, "2023/12/30"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.shown);
    today_ = c.today;
    MakeWindow();
    Show();
    EXPECT_TRUE(errors_.empty()) << errors_.front().toStdString();
    EXPECT_EQ(Text("MaskEdit1"), QString::fromUtf8(c.shown));
    EXPECT_TRUE(Checked("CheckBox2"));
    EXPECT_EQ(Window().Suite().repTitle, "Demo");
    EXPECT_EQ(Window().Suite().priceDot, 2);
  }
}

struct FailureCase {
  const char* what;
  std::function<void()> arrange;
  const char* messageNames;  // a text the error message holds
  bool suiteComplete;
};

// A failure at creation is shown, stays in the error log after its message
// and leaves the window usable; a database not reached still gets the date
// defaults, so the first click once it is back is no full run unasked.
TEST_F(WindowSettings, CreationFailuresAreShownAndTheWindowStillOpens) {
  const FailureCase cases[] = {
      {"no Zintova.dat", [this] { std::filesystem::remove(folder_ / "Zintova.dat"); }, "Zintova.dat", false},
      {"no ADD_PROD field",
       [this] {
         SuiteFile file;
         file.addProd = std::nullopt;
         WriteSuiteFile(file);
       },
       "ADD_PROD", false},
      {"unreachable database", [this] { WriteConnections((folder_ / "nowhere.fdb").string()); }, "", true},
      {"no connections.ini", [this] { std::filesystem::remove(folder_ / "connections.ini"); }, "connections.ini", true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    SetUp();
    c.arrange();
    errors_.clear();
    MakeWindow();
    Show();
    ASSERT_EQ(errors_.size(), 1u);
    EXPECT_TRUE(errors_[0].contains(QString::fromUtf8(c.messageNames))) << errors_[0].toStdString();
    EXPECT_TRUE(Lines("Memo2").join('\n').startsWith(errors_[0])) << Lines("Memo2").join('\n').toStdString();
    EXPECT_TRUE(Window().isVisible());
    EXPECT_EQ(Text("MaskEdit1"), c.suiteComplete ? QStringLiteral("2024/02/28") : QStringLiteral("    /  /  "));
    EXPECT_EQ(Checked("CheckBox2"), c.suiteComplete);
    EXPECT_EQ(Window().Suite().repTitle, c.suiteComplete ? "Demo" : "");
    // Still usable: the options take input.
    Find<QCheckBox>("CheckBox2")->click();
    EXPECT_NE(Checked("CheckBox2"), c.suiteComplete);
  }
}

TEST_F(WindowSettings, DatabaseVariableReplacesTheConfiguredDatabase) {
  WriteConnections((folder_ / "nowhere.fdb").string());
  for (bool withConnectionsFile : {true, false}) {
    SCOPED_TRACE(withConnectionsFile);
    if (!withConnectionsFile) std::filesystem::remove(folder_ / "connections.ini");
    ASSERT_EQ(setenv(kDatabaseVariable, db_.Path().c_str(), 1), 0);
    errors_.clear();
    MakeWindow();
    unsetenv(kDatabaseVariable);
    EXPECT_TRUE(errors_.empty()) << errors_.front().toStdString();
    EXPECT_TRUE(Checked("CheckBox2"));
    window_.reset();  // let go of the database before the next window
  }
}

TEST_F(WindowSettings, StartSwitchesOnTriggersThatAnInterruptedResetLeftOff) {
  db_.Exec("ALTER TRIGGER POS_SUBUPDATE INACTIVE");
  db_.Exec("ALTER TRIGGER SAL_SUBWTSTORY2 INACTIVE");
  db_.Disconnect();
  WriteConnections(db_.Path());
  MakeWindow();
  EXPECT_TRUE(errors_.empty());
  const QStringList lines = Lines("Memo1");
  ASSERT_EQ(lines.size(), 1);
  EXPECT_TRUE(lines[0].startsWith(QString::fromUtf8(
      "前次重置未完成，庫存觸發程序已重新啟用 (stock triggers switched on again after an interrupted reset)")))
      << lines[0].toStdString();
  EXPECT_TRUE(lines[0].contains(QStringLiteral("POS_SUBUPDATE")) &&
              lines[0].contains(QStringLiteral("SAL_SUBWTSTORY2")))
      << "names the triggers it switched on";
  window_.reset();
  EXPECT_EQ(db_.TriggerStates(), "0000000");
}

// The repair needs only the database: unreadable suite settings do not
// keep the triggers off.
TEST_F(WindowSettings, StartRepairsTheTriggersWhateverTheSettingsSay) {
  db_.Exec("ALTER TRIGGER POS_SUBUPDATE INACTIVE");
  db_.Disconnect();
  WriteConnections(db_.Path());
  std::filesystem::remove(folder_ / "Zintova.dat");
  MakeWindow();
  ASSERT_EQ(errors_.size(), 1u);
  EXPECT_TRUE(errors_[0].contains(QStringLiteral("Zintova.dat")));
  EXPECT_TRUE(Lines("Memo1").value(0).contains(QStringLiteral("POS_SUBUPDATE")));
  window_.reset();
  EXPECT_EQ(db_.TriggerStates(), "0000000");
}

// The repair is reported, and the dates are set anyway: the next click must
// not become a full run.
TEST_F(WindowSettings, AFailedTriggerRepairStillSetsTheDateDefaults) {
  db_.Exec("ALTER TRIGGER SAL_SUBWTSTORY2 INACTIVE");
  db_.Exec("DROP TRIGGER POS_SUBUPDATE");
  db_.Disconnect();
  MakeWindow();
  ASSERT_EQ(errors_.size(), 1u);
  EXPECT_TRUE(errors_[0].contains(QStringLiteral("POS_SUBUPDATE"))) << errors_[0].toStdString();
  EXPECT_TRUE(Checked("CheckBox2"));
  EXPECT_EQ(Text("MaskEdit1"), QStringLiteral("2024/02/28"));
}

// A database of another kind is said as such when the window opens, not by
// the error of its first query.
TEST_F(WindowSettings, ADatabaseOfAnotherKindIsSaidAsSuchAtTheStart) {
  db_.Exec("DROP TABLE CARRY_LIST");
  db_.Disconnect();
  MakeWindow();
  ASSERT_EQ(errors_.size(), 1u);
  EXPECT_TRUE(errors_[0].contains(QStringLiteral("is not the suite's database (missing: table CARRY_LIST)")))
      << errors_[0].toStdString();
}

struct LanguageCase {
  QLocale locale;
  const char* startsWith;
};

// The window's own words follow the locale; the file's name and the reason
// stay as they are.
TEST_F(WindowSettings, StartUpMessagesSpeakTheLocalesLanguage) {
  std::filesystem::remove(folder_ / "Zintova.dat");
  const LanguageCase cases[] = {
      {QLocale(QLocale::Chinese, QLocale::Taiwan), "無法讀取系統設定："},
      {QLocale(QLocale::Chinese, QLocale::HongKong), "無法讀取系統設定："},
      {QLocale(QLocale::English, QLocale::UnitedStates), "The suite settings could not be read:"},
      {QLocale(QLocale::German, QLocale::Germany), "The suite settings could not be read:"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.locale.name().toStdString());
    std::unique_ptr<QTranslator> translator(InstallWindowTranslation(c.locale));
    errors_.clear();
    MakeWindow();
    window_.reset();
    ASSERT_EQ(errors_.size(), 1u);
    EXPECT_TRUE(errors_[0].startsWith(QString::fromUtf8(c.startsWith))) << errors_[0].toStdString();
    EXPECT_TRUE(errors_[0].contains(QStringLiteral("Zintova.dat")));
  }
}

struct RoundTripCase {
  const char* typed;  // keys into MaskEdit2
  bool checked;
  const char* stored;
};

TEST_F(WindowSettings, WhatACloseWritesTheNextStartRestores) {
  const RoundTripCase cases[] = {
      {"", false, "    /  /  "},
      {"20240630", true, "2024/06/30"},
      {"20246", true, "2024/6 /  "},
      {"2024", false, "2024/  /  "},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.stored);
    window_.reset();  // closing it would write the file again
    std::filesystem::remove(BillIni());
    MakeWindow();
    Show();
    auto* edit = Find<MaskedDateEdit>("MaskEdit2");
    edit->setCursorPosition(0);
    QTest::keyClicks(edit, QString::fromUtf8(c.typed));
    Find<QCheckBox>("CheckBox3")->setChecked(c.checked);
    Window().close();

    EXPECT_EQ(ReadBytes(BillIni()), std::string("[FormAvgCostReSet]\r\nMaskEdit2=") + c.stored +
                                        "\r\nCheckBox3=" + (c.checked ? "1" : "0") + "\r\n");
    MakeWindow();
    Show();
    EXPECT_EQ(Text("MaskEdit2"), QString::fromUtf8(c.stored));
    EXPECT_EQ(Checked("CheckBox3"), c.checked);
    EXPECT_FALSE(Find<QWidget>("MaskEdit2")->isVisible());
    EXPECT_FALSE(Find<QWidget>("CheckBox3")->isVisible());
  }
  EXPECT_TRUE(errors_.empty());
}

TEST_F(WindowSettings, CloseChangesOnlyItsTwoValuesInASharedFile) {
  // Another program's section with Big5 text and a comment, our section with
  // a key of its own, LF line ends in one place.
  const std::string big5Title = ToBig5("進貨單").Bytes();
  const std::string before = "; suite state\r\n[FormPurchase]\r\nTitle=" + big5Title +
                             "\r\nLeft=10\r\n\r\n[FormAvgCostReSet]\r\nMaskEdit2=2023/12/31\r\nWidth=551\n"
                             "CheckBox3=1\r\n[Other]\r\nKey=x\r\n";
  WriteBytes(BillIni(), before);
  MakeWindow();
  Show();
  EXPECT_EQ(Text("MaskEdit2"), QStringLiteral("2023/12/31"));
  EXPECT_TRUE(Checked("CheckBox3"));
  Find<MaskedDateEdit>("MaskEdit2")->SetMaskText(QStringLiteral("2024/06/30"));
  Find<QCheckBox>("CheckBox3")->setChecked(false);
  Window().close();

  const std::string after = "; suite state\r\n[FormPurchase]\r\nTitle=" + big5Title +
                            "\r\nLeft=10\r\n\r\n[FormAvgCostReSet]\r\nMaskEdit2=2024/06/30\r\nWidth=551\n"
                            "CheckBox3=0\r\n[Other]\r\nKey=x\r\n";
  EXPECT_EQ(ReadBytes(BillIni()), after);
}

struct RestoreCase {
  const char* file;
  const char* text;
  bool checked;
};

TEST_F(WindowSettings, ShowRestoresTheStocktakeOptionsAndClearsTheProductId) {
  const RestoreCase cases[] = {
      {"[FormAvgCostReSet]\r\nCheckBox3=1\r\nMaskEdit2=2024/06/30\r\n", "2024/06/30", true},
      {"[FormAvgCostReSet]\r\nCheckBox3=2\r\n", "    /  /  ", true},
      {"[FormAvgCostReSet]\r\nCheckBox3=yes\r\nMaskEdit2=\r\n", "    /  /  ", false},
      {"[formavgcostreset]\r\nmaskedit2=2024/6 /3 \r\ncheckbox3=0\r\n", "2024/6 /3 ", false},
      {"[Elsewhere]\r\nCheckBox3=1\r\nMaskEdit2=2024/06/30\r\n", "    /  /  ", false},
      {nullptr, "    /  /  ", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.file ? c.file : "(no file)");
    std::filesystem::remove(BillIni());
    if (c.file) WriteBytes(BillIni(), c.file);
    MakeWindow();
    Find<QLineEdit>("Edit1")->setText(QStringLiteral("P1"));
    Show();
    EXPECT_EQ(Text("MaskEdit2"), QString::fromUtf8(c.text));
    EXPECT_EQ(Checked("CheckBox3"), c.checked);
    EXPECT_EQ(Find<QLineEdit>("Edit1")->text(), QString());
    const ResetOptions options = Window().OptionsFromControls(ResetMode::General);
    EXPECT_EQ(options.stocktakeText, c.text);
    EXPECT_EQ(options.stocktakeOn, c.checked);
    window_.reset();  // without closing: the next case starts from its own file
  }
  EXPECT_TRUE(errors_.empty());
}

}  // namespace
}  // namespace avgcost::test
