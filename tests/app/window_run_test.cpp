// Runs started from the window's buttons on a real embedded database.
#include <QCheckBox>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTabWidget>
#include <QTest>
#include <QToolButton>
#include <functional>

#include "app/masked_date_edit.h"
#include "app/run_controller.h"
#include "support/test_database.h"
#include "window_fixture.h"

namespace avgcost::test {
namespace {

// The lines of a real run's steps before its first product, in the
// locale's language (the tests run under C).
const QStringList kPreparation{"switching the stock triggers off", "standard cost pre-pass", "selecting the products"};

// The first line of a run: its options, hidden ones included.
const QString kFullRun = QStringLiteral("Run options: every stocked product (full run), history kept, mode general");
const QString kSinceDate =
    QStringLiteral("Run options: products bought or returned since 2024/02/28, history kept, mode general");
const QString kNothingSinceDate = QStringLiteral(
    "No product selected: no product was bought or returned on or after the specified date 2024/02/28. Nothing was "
    "reset; clear the date for a full run, or enter an earlier one.");

// The last line of a completed run, its duration left out.
QString Ended(int done, int total, int failed) {
  return QStringLiteral("Run ended: complete, %1 of %2 products walked, %3 failed, in _")
      .arg(done)
      .arg(total)
      .arg(failed);
}

class WindowRun : public WindowFixture {
 protected:
  void SetUp() override {
    db_ = std::make_unique<TestDatabase>();
    WriteConnections(db_->Path());
  }

  void Start(const SuiteFile& suite = {}) {
    WriteSuiteFile(suite);
    MakeWindow();
    Show();
  }

  void ClickConfirm() { QTest::mouseClick(Find<QToolButton>("SpeedButton1"), Qt::LeftButton); }

  // The information log, the duration of a run's last line left out, and
  // the line that names the test's own checking attachment as another
  // program (tests/app/window_others_test.cpp reads it).
  QStringList Info() {
    QStringList lines = Lines("Memo1");
    lines.removeIf([](const QString& line) { return line.startsWith(QStringLiteral("other programs are attached")); });
    static const QRegularExpression duration(QStringLiteral("^(Run ended: .*, in )\\d+:\\d\\d$"));
    for (QString& line : lines) line.replace(duration, QStringLiteral("\\1_"));
    return lines;
  }

  // A stopped run says so, says what it left behind, and claims no
  // completed run.
  void ExpectStoppedHonestly() {
    const QStringList lines = Info();
    ASSERT_GE(lines.size(), 2);
    EXPECT_TRUE(lines[lines.size() - 2].startsWith(QStringLiteral("stopped "))) << lines.join('\n').toStdString();
    EXPECT_TRUE(lines.last().startsWith(QStringLiteral("Run ended: stopped, "))) << lines.last().toStdString();
    EXPECT_EQ(lines.count(QStringLiteral("成本重置完成...!")), 0);
    EXPECT_EQ(db_->Text("SELECT COUNT(*) FROM CARRY_LIST"), "0");
    EXPECT_EQ(db_->TriggerStates(), "0000000");
  }

  std::unique_ptr<TestDatabase> db_;
};

TEST_F(WindowRun, ConfirmRunsTheResetAndTheLogFollowsItInOrder) {
  db_->Exec("INSERT INTO PRODUCT (PROD_ID, STOCK_QTY, BEFORE_QTY, FIRST_COST) VALUES ('P1','Y',10,5)");
  db_->Exec("INSERT INTO PRODUCT (PROD_ID, STOCK_QTY, BEFORE_QTY, FIRST_COST) VALUES ('P2','Y',4,2.5)");
  db_->Exec("INSERT INTO PRODUCT (PROD_ID, STOCK_QTY, BEFORE_QTY, FIRST_COST) VALUES ('P3','N',1,1)");
  today_ = {2024, 3, 3};
  Start();
  Find<QCheckBox>("CheckBox2")->click();  // a full run, recorded in CARRY_LIST
  ASSERT_FALSE(Find<QCheckBox>("CheckBox2")->isChecked());

  ClickConfirm();

  EXPECT_TRUE(errors_.empty()) << errors_.front().toStdString();
  EXPECT_EQ(Info(), (QStringList{kFullRun} + kPreparation +
                     QStringList{"P1重置中..", "P1重置OK..5", "P2重置中..", "P2重置OK..2.5", "STEP6..ok",
                                 "成本重置完成...!", "STEP7..ok", "STEP8..ok", Ended(2, 2, 0)}));
  EXPECT_EQ(Lines("Memo2"), QStringList());
  auto* bar = Find<QProgressBar>("ProgressBar1");
  EXPECT_EQ(bar->maximum(), 2);
  EXPECT_EQ(bar->value(), 2);
  EXPECT_EQ(db_->Number("SELECT AVG_COST FROM PRODUCT WHERE PROD_ID = 'P1'"), 5);
  EXPECT_EQ(db_->Text("SELECT YM_ID || ' ' || NEXT_DATE FROM CARRY_LIST"), "240303 2024/02/27");
  // The window takes input again.
  EXPECT_FALSE(Window().Running());
  EXPECT_TRUE(Find<QFrame>("Panel1")->isEnabled());
  EXPECT_TRUE(Find<QFrame>("Panel3")->isEnabled());

  // The logs are never cleared: a second run's lines follow the first's.
  Find<QLineEdit>("Edit1")->setText(QStringLiteral("P2"));
  ClickConfirm();
  const QStringList lines = Info();
  ASSERT_EQ(lines.size(), 13 + 11);
  EXPECT_EQ(lines.mid(13), (QStringList{"Run options: product P2, history kept, mode general"} + kPreparation +
                            QStringList{"P2重置中..", "P2重置OK..2.5", "STEP6..ok", "成本重置完成...!", "STEP7..ok",
                                        "STEP8..ok", Ended(1, 1, 0)}));
  EXPECT_EQ(db_->Number("SELECT COUNT(*) FROM CARRY_LIST"), 1);
}

// A selection of nothing ends as the run defines it, and says plainly,
// before the closing steps and on the bar, that nothing was reset.
TEST_F(WindowRun, ASelectionOfNothingIsSaidBeforeTheClosingSteps) {
  SeedProducts(*db_, 1);
  struct EmptyCase {
    const char* what;
    bool dated;
    const char* productId;
    QString options, said;
  };
  const EmptyCase cases[] = {
      {"a product id", false, "NOSUCH", QStringLiteral("Run options: product NOSUCH, history kept, mode general"),
       QStringLiteral("No product selected: no stocked product has the id \"NOSUCH\". Nothing was reset.")},
      {"the default date", true, "", kSinceDate, kNothingSinceDate},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Start();
    Find<QCheckBox>("CheckBox2")->setChecked(c.dated);
    Find<QLineEdit>("Edit1")->setText(QString::fromUtf8(c.productId));
    ClickConfirm();
    const QStringList tail =
        c.dated ? QStringList{"STEP6..ok", Ended(0, 0, 0)}
                : QStringList{"STEP6..ok", "STEP7..ok", "STEP8..ok", Ended(0, 0, 0)};
    EXPECT_EQ(Info(), (QStringList{c.options} + kPreparation + QStringList{c.said} + tail));
    EXPECT_EQ(Find<QProgressBar>("ProgressBar1")->text(), QStringLiteral("no product selected"));
  }
}

struct ModeCase {
  const char* addProd;
  const char* clicked;
};

TEST_F(WindowRun, AddProdChoosesTheHiddenButton) {
  const ModeCase cases[] = {{"", "SpeedButton6"}, {"Y", "SpeedButton7"}, {"N", "SpeedButton7"}, {"0", "SpeedButton7"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.addProd);
    Start({.addProd = c.addProd});
    QSignalSpy general(Find<QToolButton>("SpeedButton6"), &QToolButton::clicked);
    QSignalSpy addCost(Find<QToolButton>("SpeedButton7"), &QToolButton::clicked);
    ClickConfirm();
    const bool expectGeneral = std::string(c.clicked) == "SpeedButton6";
    EXPECT_EQ(general.count(), expectGeneral ? 1 : 0);
    EXPECT_EQ(addCost.count(), expectGeneral ? 0 : 1);
    EXPECT_TRUE(errors_.empty());
    // The run took place, restricted to the specified date.
    const QString options = QString(kSinceDate)
                                .replace(QStringLiteral("mode general"),
                                         c.addProd[0] ? QStringLiteral("mode add") : QStringLiteral("mode general"));
    EXPECT_EQ(Info(), (QStringList{options} + kPreparation +
                       QStringList{kNothingSinceDate, "STEP6..ok", Ended(0, 0, 0)}));
    EXPECT_FALSE(Find<QWidget>("SpeedButton6")->isVisible());
    EXPECT_FALSE(Find<QWidget>("SpeedButton7")->isVisible());
  }
}

TEST_F(WindowRun, AnEmptySelectionShowsAnEmptyBar) {
  Start();
  ClickConfirm();
  auto* bar = Find<QProgressBar>("ProgressBar1");
  EXPECT_EQ(bar->value(), 0);
  EXPECT_LT(bar->minimum(), bar->maximum()) << "not the busy indicator";
}

TEST_F(WindowRun, AStocktakeDateWithoutDocumentIsClearedAndRemembered) {
  WriteBytes(BillIni(), "[FormAvgCostReSet]\r\nMaskEdit2=2024/06/30\r\nCheckBox3=1\r\n");
  Start();
  ASSERT_TRUE(Find<QCheckBox>("CheckBox3")->isChecked());
  ClickConfirm();
  EXPECT_TRUE(errors_.empty());
  EXPECT_FALSE(Find<QCheckBox>("CheckBox3")->isChecked());
  Window().close();
  EXPECT_EQ(ReadBytes(BillIni()), "[FormAvgCostReSet]\r\nMaskEdit2=2024/06/30\r\nCheckBox3=0\r\n");
}

TEST_F(WindowRun, AnErrorThatEndsTheRunIsShownAfterItAndTheWindowStaysUsable) {
  Start({.costTax = "7"});
  ClickConfirm();
  ASSERT_EQ(errors_.size(), 1u);
  EXPECT_TRUE(errors_[0].contains(QStringLiteral("Cost_Tax"))) << errors_[0].toStdString();
  EXPECT_EQ(Lines("Memo1"), QStringList{kSinceDate});
  EXPECT_TRUE(Find<QFrame>("Panel1")->isEnabled());
  EXPECT_TRUE(Find<QFrame>("Panel3")->isEnabled());
  EXPECT_FALSE(Window().Running());
}

TEST_F(WindowRun, ARunReadsTheConnectionSettingsAgainAfterAFailedProbe) {
  WriteConnections((folder_ / "nowhere.fdb").string());
  Start();
  ASSERT_EQ(errors_.size(), 1u);
  // Said on screen, in red beside the buttons and in the title.
  auto* state = Find<QLabel>("ConnectionState");
  EXPECT_TRUE(state->isVisible());
  EXPECT_EQ(state->text(), QStringLiteral("not connected"));
  EXPECT_EQ(state->palette().color(QPalette::WindowText), QColor(Qt::red));
  EXPECT_EQ(Window().windowTitle(), QStringLiteral("平均成本重置作業 - nowhere.fdb"));
  ClickConfirm();
  ASSERT_EQ(errors_.size(), 2u) << "the run tries the database again and reports it";
  EXPECT_TRUE(errors_[1].startsWith(QStringLiteral("The database "))) << errors_[1].toStdString();
  EXPECT_TRUE(errors_[1].contains(QStringLiteral("connections.ini"))) << errors_[1].toStdString();
  EXPECT_TRUE(details_[1].contains(QStringLiteral("SQLSTATE"))) << details_[1].toStdString();
  EXPECT_EQ(Lines("Memo1"), QStringList{kSinceDate});
  // The start-up error is still in the error log after its message box.
  EXPECT_TRUE(Lines("Memo2").join('\n').startsWith(errors_[0])) << Lines("Memo2").join('\n').toStdString();
  WriteConnections(db_->Path());  // corrected: no restart needed
  ClickConfirm();
  EXPECT_EQ(errors_.size(), 2u) << errors_.back().toStdString();
  EXPECT_FALSE(state->isVisible());
  EXPECT_EQ(Window().windowTitle(), QStringLiteral("平均成本重置作業 - ") +
                                        QString::fromStdString(std::filesystem::path(db_->Path()).filename().string()));
  // The date defaults were set without the probe: the run is the dated
  // one a good probe would have given, not a full run unasked.
  EXPECT_EQ(Info(), (QStringList{kSinceDate, kSinceDate} + kPreparation +
                     QStringList{kNothingSinceDate, "STEP6..ok", Ended(0, 0, 0)}));
}

struct RefusalCase {
  const char* what;
  std::function<void()> suiteFile;  // before the window opens
  std::function<void()> options;    // once it is shown
  const char* messageNames;
};

// Nothing is written when the window refuses: no guessed settings, no
// half-typed year taken as a date.
TEST_F(WindowRun, ARunIsRefusedWithUnreadSettingsOrAHalfTypedYear) {
  db_->Exec("INSERT INTO PRODUCT (PROD_ID, STOCK_QTY, BEFORE_QTY, FIRST_COST) VALUES ('P1','Y',10,5)");
  auto fullRun = [this] { Find<QCheckBox>("CheckBox2")->setChecked(false); };
  const RefusalCase cases[] = {
      {"no Zintova.dat", [this] { std::filesystem::remove(folder_ / "Zintova.dat"); }, fullRun, "Zintova.dat"},
      {"no ADD_PROD field", [this] { WriteSuiteFile({.addProd = std::nullopt}); }, fullRun, "Zintova.dat"},
      {"a year of three digits", [this] { WriteSuiteFile(); },
       [this] {
         Find<QCheckBox>("CheckBox2")->setChecked(true);
         Find<MaskedDateEdit>("MaskEdit1")->SetMaskText(QStringLiteral("202 /  /  "));
       },
       "202_/__/__"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    c.suiteFile();
    MakeWindow();
    Show();
    c.options();
    errors_.clear();
    ClickConfirm();
    ASSERT_EQ(errors_.size(), 1u);
    EXPECT_TRUE(errors_[0].contains(QString::fromUtf8(c.messageNames))) << errors_[0].toStdString();
    EXPECT_TRUE(errors_[0].contains(QStringLiteral("Nothing was changed"))) << errors_[0].toStdString();
    EXPECT_EQ(Lines("Memo1"), QStringList());
    EXPECT_FALSE(Window().Running());
    EXPECT_TRUE(Find<QFrame>("Panel3")->isEnabled());
  }
  EXPECT_TRUE(Find<MaskedDateEdit>("MaskEdit1")->MarkedIncomplete());
  EXPECT_TRUE(db_->Scalar("SELECT AVG_COST FROM PRODUCT WHERE PROD_ID = 'P1'").IsNull());
  EXPECT_EQ(db_->Text("SELECT COUNT(*) FROM CARRY_LIST"), "0");
}

TEST_F(WindowRun, AnEmptySpecifiedDateIsStillADate) {
  Start();
  Find<MaskedDateEdit>("MaskEdit1")->SetMaskText(QString());
  ClickConfirm();
  EXPECT_TRUE(errors_.empty()) << errors_.front().toStdString();
  const QStringList lines = Info();
  ASSERT_EQ(lines.size(), 7) << lines.join('\n').toStdString();
  EXPECT_EQ(lines.mid(1, 3), kPreparation);
  EXPECT_EQ(lines.mid(5), (QStringList{"STEP6..ok", Ended(0, 0, 0)}));
}

// A product's failure shows its cause under its line, the error tab comes
// forward and the information log says how many failed.
TEST_F(WindowRun, FailedProductsShowTheirCauseAndBringTheErrorLogForward) {
  db_->Exec("INSERT INTO PRODUCT (PROD_ID, STOCK_QTY, BEFORE_QTY, FIRST_COST) VALUES ('A','Y',1,NULL)");
  db_->Exec("INSERT INTO PRODUCT (PROD_ID, STOCK_QTY, BEFORE_QTY, FIRST_COST) VALUES ('B','Y',1,NULL)");
  db_->Exec("INSERT INTO PRODUCT (PROD_ID, STOCK_QTY, BEFORE_QTY, FIRST_COST) VALUES ('P1','Y',10,5)");
  Start();
  Find<QCheckBox>("CheckBox2")->click();
  ASSERT_EQ(Find<QTabWidget>("PageControl1")->currentIndex(), 0);
  ClickConfirm();

  EXPECT_TRUE(errors_.empty());
  const QStringList errors = Lines("Memo2");
  ASSERT_EQ(errors.size(), 4);
  EXPECT_EQ(errors[0], QStringLiteral("A.............期初,2000/01/01,數量:1,金額:"));
  EXPECT_TRUE(errors[1].startsWith(QStringLiteral("    cause: "))) << errors[1].toStdString();
  EXPECT_GT(errors[1].size(), 12);
  EXPECT_EQ(errors[2], QStringLiteral("B.............期初,2000/01/01,數量:1,金額:"));
  EXPECT_TRUE(errors[3].startsWith(QStringLiteral("    cause: ")));
  const QStringList info = Lines("Memo1");
  ASSERT_FALSE(info.isEmpty());
  EXPECT_TRUE(info.contains(QStringLiteral("成本重置完成...!")));
  ASSERT_GE(info.size(), 2);
  EXPECT_EQ(info[info.size() - 2], QStringLiteral("Products that failed: 2 (their errors are in Error_Log)"));
  static const QRegularExpression ended(
      QStringLiteral("^Run ended: complete, 3 of 3 products walked, 2 failed, in \\d+:\\d\\d$"));
  EXPECT_TRUE(ended.match(info.last()).hasMatch()) << info.last().toStdString();
  EXPECT_EQ(Find<QTabWidget>("PageControl1")->currentIndex(), 1);
}

// While a run lasts the window takes no input but its stop and leave
// buttons: no option changes, no F1; closing asks, then waits for the
// run's closing block.
TEST_F(WindowRun, DuringARunTheWindowTakesNoInputAndClosingAsksThenWaitsForTheRun) {
  SeedProducts(*db_, 3);
  Start();
  Find<QCheckBox>("CheckBox2")->click();
  bool checkedDuringRun = false;
  // Queued before the click, so it is handled inside the run's wait.
  QMetaObject::invokeMethod(
      &Window(),
      [&] {
        checkedDuringRun = true;
        EXPECT_TRUE(Window().Running());
        EXPECT_FALSE(Find<QFrame>("Panel1")->isEnabled());
        EXPECT_EQ(Find<QToolButton>("SpeedButton1")->text(), QStringLiteral("&Stop"));
        EXPECT_TRUE(Find<QToolButton>("SpeedButton2")->isEnabled());
        QTest::mouseClick(Find<QCheckBox>("CheckBox2"), Qt::LeftButton);
        QTest::keyClick(Window().windowHandle(), Qt::Key_F1);
        EXPECT_FALSE(Find<QWidget>("CheckBox1")->isVisible());
        EXPECT_FALSE(Window().close());
        EXPECT_TRUE(Window().isVisible());
      },
      Qt::QueuedConnection);
  ClickConfirm();

  ASSERT_TRUE(checkedDuringRun);
  EXPECT_EQ(questions_.size(), 1u);
  EXPECT_FALSE(Window().isVisible()) << "closed once the run ended";
  EXPECT_FALSE(Find<QCheckBox>("CheckBox2")->isChecked());
  ExpectStoppedHonestly();
  EXPECT_TRUE(std::filesystem::exists(BillIni()));
  EXPECT_TRUE(errors_.empty());
}

// The run button is the stop button while a run lasts: the run ends as a
// stop does, and the button runs again after.
TEST_F(WindowRun, TheRunButtonStopsARun) {
  SeedProducts(*db_, 3);
  Start();
  Find<QCheckBox>("CheckBox2")->click();
  QMetaObject::invokeMethod(
      &Window(), [&] { ClickConfirm(); }, Qt::QueuedConnection);
  ClickConfirm();

  EXPECT_TRUE(questions_.empty()) << "a stop asks nothing";
  EXPECT_TRUE(Window().isVisible());
  ExpectStoppedHonestly();
  auto* run = Find<QToolButton>("SpeedButton1");
  EXPECT_EQ(run->text(), QStringLiteral("確認重置(&R)"));
  EXPECT_TRUE(run->isEnabled());
  EXPECT_EQ(Find<QProgressBar>("ProgressBar1")->text(), QStringLiteral("stopped"));
}

// A stop in the product loop says what it left behind and what to do.
TEST_F(WindowRun, AStopInTheLoopSaysWhatItLeftBehind) {
  // Enough products that the stop, asked at the second one's step, finds
  // the loop still going.
  SeedProducts(*db_, 400);
  Start();
  Find<QCheckBox>("CheckBox2")->click();  // a full run
  int steps = 0;
  // What the bar says from the stop on, at the click and at each of the
  // run's reports after it: what the stop waits for, with a count and a
  // time, at once.
  auto* bar = Find<QProgressBar>("ProgressBar1");
  QStringList stopping;
  QObject::connect(&Window().Controller(), &RunController::ProgressStep, &Window(), [&] {
    if (++steps != 2) return;
    ClickConfirm();
    stopping << bar->text();
  });
  QObject::connect(&Window().Controller(), &RunController::Committing, &Window(), [&] {
    if (!stopping.isEmpty()) stopping << bar->text();
  });
  QObject::connect(&Window().Controller(), &RunController::ClosingStarted, &Window(),
                   [&] { stopping << bar->text(); });
  ClickConfirm();
  ASSERT_GE(stopping.size(), 2);
  EXPECT_EQ(stopping.first(), QStringLiteral("stopping: undoing the product in flight 0:00"));
  static const QRegularExpression said(QStringLiteral(
      "^stopping: (writing the \\d+ products calculated before the stop \\d+:\\d\\d|finishing\\.\\.\\. \\d+:\\d\\d)"));
  for (const QString& text : stopping.mid(1)) EXPECT_TRUE(said.match(text).hasMatch()) << text.toStdString();
  EXPECT_TRUE(stopping.last().startsWith(QStringLiteral("stopping: finishing... "))) << stopping.last().toStdString();
  const QStringList lines = Info();
  ASSERT_GE(lines.size(), 3);
  static const QRegularExpression summary(QStringLiteral(
      "^The run was stopped: (\\d+) products were reset and keep their new cost, (\\d+) kept their old cost\\. No "
      "run record was written\\. Run a full reset"));
  const auto m = summary.match(lines[lines.size() - 2]);
  ASSERT_TRUE(m.hasMatch()) << lines.join('\n').toStdString();
  EXPECT_EQ(m.captured(1).toInt() + m.captured(2).toInt(), 400);
  EXPECT_LT(m.captured(1).toInt(), 400);
  EXPECT_TRUE(lines[lines.size() - 3].startsWith(QStringLiteral("stopped after "))) << lines.join('\n').toStdString();
  EXPECT_EQ(db_->Text("SELECT COUNT(*) FROM CARRY_LIST"), "0");
}

// Closing during a run asks; "no" lets the run go on to its end, Esc asks
// as the close button does.
TEST_F(WindowRun, ACloseDuringARunThatIsRefusedLetsTheRunFinish) {
  SeedProducts(*db_, 3);
  answer_ = false;
  const std::function<void()> closers[] = {[&] { Window().close(); },
                                           [&] { QTest::keyClick(Window().windowHandle(), Qt::Key_Escape); }};
  for (const auto& closeNow : closers) {
    questions_.clear();
    Start();
    Find<QCheckBox>("CheckBox2")->click();
    QMetaObject::invokeMethod(&Window(), closeNow, Qt::QueuedConnection);
    ClickConfirm();
    EXPECT_EQ(questions_.size(), 1u);
    EXPECT_TRUE(Window().isVisible());
    EXPECT_EQ(Lines("Memo1").count(QStringLiteral("成本重置完成...!")), 1);
  }
}

// A keyboard-only operator: Tab to the run button, Enter runs; Esc, idle,
// closes the window as its close button does, asking nothing.
TEST_F(WindowRun, EnterOnTheFocusedButtonRunsAndEscCloses) {
  SeedProducts(*db_, 2);
  Start();
  Find<QToolButton>("SpeedButton1")->setFocus();
  QTest::keyClick(Window().windowHandle(), Qt::Key_Return);
  EXPECT_EQ(Lines("Memo1").filter(QRegularExpression(QStringLiteral("^Run ended: complete, "))).size(), 1);
  EXPECT_TRUE(Window().isVisible());

  QTest::keyClick(Window().windowHandle(), Qt::Key_Escape);
  EXPECT_FALSE(Window().isVisible());
  EXPECT_TRUE(questions_.empty());
  EXPECT_TRUE(std::filesystem::exists(BillIni()));
}

// The bar starts each run empty, saying the run prepares, and counts the
// products as they go.
TEST_F(WindowRun, EachRunStartsFromAnEmptyBarAndCountsItsProducts) {
  SeedProducts(*db_, 2);
  Start();
  Find<QCheckBox>("CheckBox2")->click();
  auto* bar = Find<QProgressBar>("ProgressBar1");
  ClickConfirm();
  EXPECT_EQ(bar->value(), 2);
  EXPECT_TRUE(bar->text().startsWith(QStringLiteral("2 / 2 products  "))) << bar->text().toStdString();

  bool checked = false;
  QMetaObject::invokeMethod(
      &Window(),
      [&] {
        checked = true;
        EXPECT_EQ(bar->value(), 0);
        EXPECT_EQ(bar->text(), QStringLiteral("preparing..."));
      },
      Qt::QueuedConnection);
  ClickConfirm();
  ASSERT_TRUE(checked);
  EXPECT_TRUE(bar->text().startsWith(QStringLiteral("2 / 2 products  "))) << bar->text().toStdString();
}

TEST_F(WindowRun, TheLeaveButtonClosesTheWindowAndSavesTheState) {
  Start();
  QTest::mouseClick(Find<QToolButton>("SpeedButton2"), Qt::LeftButton);
  EXPECT_FALSE(Window().isVisible());
  EXPECT_EQ(ReadBytes(BillIni()), "[FormAvgCostReSet]\r\nMaskEdit2=    /  /  \r\nCheckBox3=0\r\n");
}

}  // namespace
}  // namespace avgcost::test
