#include "app/form_avg_cost_reset.h"

#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QFrame>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QShortcut>
#include <QShowEvent>
#include <QTabWidget>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>
#include <QWindow>
#include <algorithm>
#include <exception>
#include <memory>

#include "app/cost_change_tab.h"
#include "app/log_follower.h"
#include "app/masked_date_edit.h"
#include "app/operator_texts.h"
#include "app/progress_caption.h"
#include "app/qt_text.h"
#include "app/radio_group.h"
#include "app/remembered_view.h"
#include "app/run_controller.h"
#include "app/run_records.h"
#include "app/window_fonts.h"
#include "db/connection_settings.h"
#include "db/database_file.h"
#include "db/db_error.h"
#include "db/opening_watch.h"
#include "db/schema_contract.h"
#include "db/statement_runner.h"
#include "engine/kept_report.h"
#include "engine/no_product_matched.h"
#include "engine/run_guard.h"
#include "engine/run_progress.h"
#include "engine/suite_schema.h"
#include "settings/printable_text.h"
#include "settings/remembered_state.h"

namespace avgcost {

Q_LOGGING_CATEGORY(lcRunLog, "avgcost.log", QtWarningMsg)

namespace {

const QColor kPanelColour(255, 255, 128);  // light yellow
const QString kWindowTitle = QStringLiteral("平均成本重置作業");
const QString kGeometryKey = QStringLiteral("window/geometry");
// Alt and the letter works each button.
const QString kRunCaption = QStringLiteral("確認重置(&R)");
const QString kResetDoneLine = QStringLiteral("成本重置完成...!");

QFrame* MakePanel(const char* name, bool coloured, QWidget* parent) {
  auto* panel = new QFrame(parent);
  panel->setObjectName(QLatin1String(name));
  panel->setFrameStyle(QFrame::Panel | QFrame::Raised);
  panel->setLineWidth(1);
  if (coloured) {
    QPalette palette = panel->palette();
    palette.setColor(QPalette::Window, kPanelColour);
    panel->setPalette(palette);
    panel->setAutoFillBackground(true);
  }
  return panel;
}

QCheckBox* MakeCheckBox(const char* name, const QString& caption, QRect place, QWidget* parent) {
  auto* box = new QCheckBox(caption, parent);
  box->setObjectName(QLatin1String(name));
  box->setGeometry(place);
  return box;
}

MaskedDateEdit* MakeDateEdit(const char* name, QRect place, QWidget* parent) {
  auto* edit = new MaskedDateEdit(parent);
  edit->setObjectName(QLatin1String(name));
  edit->setGeometry(place);
  return edit;
}

// The shown buttons are reached by Tab, so a keyboard-only operator can run
// and leave; a click leaves the focus where it was.
QToolButton* MakeSpeedButton(const char* name, const QString& caption, QRect place, QWidget* parent,
                             Qt::FocusPolicy focus = Qt::TabFocus) {
  auto* button = new QToolButton(parent);
  button->setObjectName(QLatin1String(name));
  button->setText(caption);
  button->setToolButtonStyle(Qt::ToolButtonTextOnly);
  button->setFocusPolicy(focus);
  button->setGeometry(place);
  return button;
}

QPlainTextEdit* MakeMemo(const char* name, QWidget* page) {
  auto* memo = new QPlainTextEdit(page);
  memo->setObjectName(QLatin1String(name));
  memo->setReadOnly(true);
  // Read-only still lets the operator select and copy, by mouse and keys.
  memo->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
  memo->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  memo->setUndoRedoEnabled(false);
  auto* layout = new QVBoxLayout(page);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(memo);
  return memo;
}

}  // namespace

TFormAvgCostReSet::TFormAvgCostReSet(WindowEnvironment environment, QWidget* parent)
    : QWidget(parent), environment_(std::move(environment)), controller_(new RunController(this)) {
  setObjectName(QStringLiteral("FormAvgCostReSet"));
  setWindowTitle(kWindowTitle);
  setFont(WindowFont());
  QPalette palette = this->palette();
  palette.setColor(QPalette::Window, QApplication::palette().color(QPalette::Button));
  setPalette(palette);
  setAutoFillBackground(true);
  BuildControls();
  ConnectRunReports();
  ShowOpeningNotices();
  progressTimer_ = new QTimer(this);
  progressTimer_->setInterval(1000);
  connect(progressTimer_, &QTimer::timeout, this, &TFormAvgCostReSet::TickProgress);
  progressTimer_->start();
  // The designed outer size is 551 x 424 with a 4 px border and a 26 px
  // caption bar; Qt sizes the inside, which holds the three panels
  // (61 + 288 + 41 high).
  move(355, 103);
  resize(543, 390);
  SetMinimumToTheDesign();
  RestoreGeometry(this, kGeometryKey);  // where the operator left it last
  FormCreate();
  // The last run's report on this database, from this program or the
  // batch, until a run here gives a new one.
  costChangeTab_->ShowLastKeptReport(Source().database);
}

TFormAvgCostReSet::~TFormAvgCostReSet() {
  // A run still going stops and ends before the connection it uses goes.
  delete controller_;
  SetOpeningNoticeSink(nullptr);
  controller_ = nullptr;
  SetBusyCursor(false);
  if (auto* handle = windowHandle()) handle->removeEventFilter(this);
}

void TFormAvgCostReSet::BuildControls() {
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  layout->addWidget(BuildOptionsPanel());
  layout->addWidget(BuildLogsPanel(), 1);
  layout->addWidget(BuildButtonsPanel());

  connect(speedButton1_, &QToolButton::clicked, this, [this] { SpeedButton1Click(); });
  connect(speedButton2_, &QToolButton::clicked, this, [this] { SpeedButton2Click(); });
  connect(speedButton6_, &QToolButton::clicked, this, [this] { SpeedButton6Click(); });
  connect(speedButton7_, &QToolButton::clicked, this, [this] { SpeedButton7Click(); });

  // Keyboard order of the options; the radio group is entered at its
  // chosen item.
  setTabOrder(checkBox2_, maskEdit1_);
  setTabOrder(maskEdit1_, radioGroup1_->Item(0));
  setTabOrder(radioGroup1_->Item(0), radioGroup1_->Item(1));
  setTabOrder(radioGroup1_->Item(1), edit1_);
  setTabOrder(edit1_, checkBox3_);
  setTabOrder(checkBox3_, maskEdit2_);
  // The preview comes before the run button: Enter on the first button
  // reached after the options never starts a real run unasked.
  setTabOrder(maskEdit2_, previewBox_);
  setTabOrder(previewBox_, speedButton1_);
  setTabOrder(speedButton1_, speedButton2_);
}

QWidget* TFormAvgCostReSet::BuildOptionsPanel() {
  panel1_ = MakePanel("Panel1", true, this);
  panel1_->setFixedHeight(61);
  checkBox2_ = MakeCheckBox("CheckBox2", QStringLiteral("指定日期"), {16, 13, 78, 17}, panel1_);
  maskEdit1_ = MakeDateEdit("MaskEdit1", {94, 10, 82, 21}, panel1_);
  edit1_ = new QLineEdit(panel1_);
  edit1_->setObjectName(QStringLiteral("Edit1"));
  edit1_->setGeometry(238, 11, 121, 21);
  edit1_->setPlaceholderText(tr("every product"));
  edit1_->setToolTip(tr("One product's id, exactly as stored: only that product is reset, and its ledger walk is "
                        "drawn. Empty: the products the date and the condition select."));
  // In the free space between the date and the product box.
  auto* productLabel = new QLabel(tr("Pro&duct:"), panel1_);
  productLabel->setObjectName(QStringLiteral("ProductLabel"));
  productLabel->setGeometry(178, 13, 58, 17);
  productLabel->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
  productLabel->setBuddy(edit1_);
  radioGroup1_ =
      new RadioGroup(QStringLiteral("指定條件"), {QStringLiteral("進退商品"), QStringLiteral("異動商品")}, 2, panel1_);
  radioGroup1_->setObjectName(QStringLiteral("RadioGroup1"));
  radioGroup1_->setGeometry(365, 2, 169, 35);
  radioGroup1_->SetItemIndex(0);
  // The designed caption fills its place: Alt+T works it as a mnemonic
  // would.
  checkBox2_->setToolTip(tr("Only the products bought or returned (or changed) since this day; Alt+T"));
  auto* dateKey = new QShortcut(QKeySequence(Qt::ALT | Qt::Key_T), this);
  connect(dateKey, &QShortcut::activated, checkBox2_, [this] {
    if (!checkBox2_->isEnabled()) return;
    checkBox2_->setFocus(Qt::ShortcutFocusReason);
    checkBox2_->toggle();
  });
  checkBox3_ = MakeCheckBox("CheckBox3", QStringLiteral("盤點日期"), {16, 37, 77, 17}, panel1_);
  checkBox3_->hide();
  maskEdit2_ = MakeDateEdit("MaskEdit2", {94, 34, 82, 21}, panel1_);
  maskEdit2_->hide();
  // In the free space right of the hidden stocktake date, clear of every
  // designed control.
  previewBox_ = MakeCheckBox("CheckBoxPreview", tr("&Preview"), {180, 36, 80, 17}, panel1_);
  return panel1_;
}

// The three logs in their tabs, and the progress bar under them.
QWidget* TFormAvgCostReSet::BuildLogsPanel() {
  panel2_ = MakePanel("Panel2", false, this);
  auto* logs = new QVBoxLayout(panel2_);
  logs->setContentsMargins(0, 0, 0, 0);  // inside the bevel already
  logs->setSpacing(0);
  pageControl1_ = new QTabWidget(panel2_);
  pageControl1_->setObjectName(QStringLiteral("PageControl1"));
  auto* tabSheet1 = new QWidget;
  tabSheet1->setObjectName(QStringLiteral("TabSheet1"));
  memo1_ = MakeMemo("Memo1", tabSheet1);
  memo1_->setFont(LogFont());
  infoFollower_ = new LogFollower(memo1_);
  pageControl1_->addTab(tabSheet1, QStringLiteral("Infomation"));
  auto* tabSheet2 = new QWidget;
  tabSheet2->setObjectName(QStringLiteral("TabSheet2"));
  memo2_ = MakeMemo("Memo2", tabSheet2);
  errorFollower_ = new LogFollower(memo2_);
  pageControl1_->addTab(tabSheet2, QStringLiteral("Error_Log"));
  costChangeTab_ = new CostChangeTab;
  costChangeTab_->SetLogsFolder(LogsFolder(environment_.folder));
  // A saved CSV is confirmed where the operator reads the run's lines.
  connect(costChangeTab_, &CostChangeTab::Saved, this,
          [this](const QString& path) { AppendInfo(tr("The cost changes were saved to %1").arg(path)); });
  AddErrorActions(tabSheet2);
  pageControl1_->addTab(costChangeTab_, tr("Cost changes"));
  // The products that need attention counted on the tab, seen from any page.
  connect(costChangeTab_, &CostChangeTab::AttentionCounted, this, [this](int count) {
    pageControl1_->setTabText(pageControl1_->indexOf(costChangeTab_), CostChangeTab::Caption(count));
  });
  pageControl1_->setCurrentIndex(0);
  logs->addWidget(pageControl1_, 1);
  progressBar1_ = new QProgressBar(panel2_);
  progressBar1_->setObjectName(QStringLiteral("ProgressBar1"));
  progressBar1_->setFixedHeight(17);
  progressBar1_->setRange(0, 100);
  progressBar1_->setValue(0);
  // The count, rate and time left are written on the bar during a run.
  progressBar1_->setTextVisible(false);
  progressBar1_->setAlignment(Qt::AlignCenter);
  logs->addWidget(progressBar1_);
  return panel2_;
}

QWidget* TFormAvgCostReSet::BuildButtonsPanel() {
  panel3_ = MakePanel("Panel3", true, this);
  panel3_->setFixedHeight(41);
  speedButton1_ = MakeSpeedButton("SpeedButton1", kRunCaption, {159, 8, 91, 25}, panel3_);
  speedButton2_ = MakeSpeedButton("SpeedButton2", QStringLiteral("離開(&X)"), {287, 8, 91, 25}, panel3_);
  speedButton6_ = MakeSpeedButton("SpeedButton6", QStringLiteral("一般"), {394, 8, 34, 25}, panel3_, Qt::NoFocus);
  speedButton6_->hide();
  speedButton7_ = MakeSpeedButton("SpeedButton7", QStringLiteral("add"), {431, 8, 34, 25}, panel3_, Qt::NoFocus);
  speedButton7_->hide();
  checkBox1_ = MakeCheckBox("CheckBox1", QStringLiteral("歷史更動"), {32, 16, 97, 17}, panel3_);
  checkBox1_->hide();
  // However it was ticked, a ticked box is in view (see FormKeyDown).
  connect(checkBox1_, &QCheckBox::toggled, checkBox1_, [this](bool on) {
    if (on) checkBox1_->show();
  });
  // Right of the buttons, where the hidden mode buttons never show: said
  // when the database could not be reached.
  connectionState_ = new QLabel(panel3_);
  connectionState_->setObjectName(QStringLiteral("ConnectionState"));
  connectionState_->setGeometry(384, 12, 150, 17);
  QPalette red = connectionState_->palette();
  red.setColor(QPalette::WindowText, Qt::red);
  connectionState_->setPalette(red);
  connectionState_->hide();
  return panel3_;
}

// Under the error log: the failed products as a list to work through
// (the cost change page, failed ones only), and the folder of the logs and
// kept reports. The log's own lines copy as text.
void TFormAvgCostReSet::AddErrorActions(QWidget* errorPage) {
  auto* failed = new QPushButton(tr("&Failed products"), errorPage);
  failed->setObjectName(QStringLiteral("ShowFailedProducts"));
  failed->setToolTip(tr("The cost changes of the failed products only"));
  connect(failed, &QPushButton::clicked, this, [this] {
    costChangeTab_->SetFailedOnly(true);
    pageControl1_->setCurrentWidget(costChangeTab_);
  });
  auto* folder = new QPushButton(tr("&Logs folder"), errorPage);
  folder->setObjectName(QStringLiteral("OpenLogsFolderFromErrors"));
  folder->setToolTip(tr("Open the folder of the logs and kept reports"));
  connect(folder, &QPushButton::clicked, costChangeTab_, &CostChangeTab::OpenLogsFolder);
  auto* row = new QHBoxLayout;
  row->setContentsMargins(2, 2, 2, 2);
  row->addStretch(1);
  row->addWidget(failed);
  row->addWidget(folder);
  static_cast<QVBoxLayout*>(errorPage->layout())->addLayout(row);
}

// Every designed control stays whole: the designed inside width, and the
// height of the two panels with the tabs, a few log lines and the bar
// between them.
void TFormAvgCostReSet::SetMinimumToTheDesign() {
  int right = 0;
  for (QFrame* panel : {panel1_, panel3_}) {
    for (QWidget* control : panel->findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
      right = std::max(right, control->geometry().right() + 1);
  }
  const int designedRightMargin = 543 - (365 + 169);  // beside RadioGroup1
  setMinimumSize(right + designedRightMargin, layout()->minimumSize().height());
}

// --- Settings and remembered state --------------------------------------

void TFormAvgCostReSet::FormCreate() {
  // A failure is shown, and stays in the error log after its message box;
  // the window opens with what could be set.
  try {
    ReadSuiteSettings(environment_.folder / contract::kSuiteSettingsFileName, suite_);
  } catch (const std::exception& e) {
    suiteFailure_ = FromUtf8(e.what());
    const QString text = tr("The suite settings could not be read:\n%1").arg(suiteFailure_);
    AppendError(text, {});
    ShowError(text);
  }
  bool connected = true;
  try {
    StatementRunner probe(EnsureConnection());
    probe.Query({"select MAX(NEXT_DATE) from CARRY_LIST"});
  } catch (const std::exception& e) {
    connected = false;
    const DatabaseSource source = Source();
    ShowDatabase(source.database, false);
    // Unreadable settings were said already; the database is tried only
    // for the repair below. A database of another kind that was reached is
    // said as such, not by the query's error.
    std::vector<SchemaLack> missing;
    try {
      if (connection_ && !dynamic_cast<const ConnectError*>(&e)) {
        StatementRunner runner(*connection_);
        missing = MissingSuiteSchema(runner);
      }
    } catch (const std::exception&) {
      // the query's own error is said
    }
    if (suiteFailure_.isEmpty()) {
      const OperatorError failure =
          missing.empty() ? DescribeFailure(e, source) : DescribeFailure(NotTheSuitesDatabase(missing), source);
      AppendError(failure.text, failure.details);
      ShowFailure(failure);
    }
  }
  if (connected) {
    ShowDatabase(connection_->Settings().database, true);
    // The repair of a killed run needs only the database: it runs whatever
    // the settings say.
    try {
      StatementRunner runner(*connection_);
      RestoreTriggersLeftOff(runner);
    } catch (const std::exception& e) {
      const QString text = tr("The stock triggers that an interrupted reset left off could not be switched on "
                              "again:\n%1")
                               .arg(FromUtf8(e.what()));
      AppendError(text, {});
      ShowError(text);
    }
  }
  if (!suiteFailure_.isEmpty()) return;  // no run can start: the rest waits for settings
  // Whether or not the database answered: without the date the first
  // click, once the database is back, would be a full run nobody asked for.
  maskEdit1_->SetMaskText(FromUtf8(FormatYmd(AddDays(environment_.clock(), -2))));
  checkBox2_->setChecked(true);
}

// A reset that died with the stock triggers off left every program of the
// suite without them: the next start switches them on and says so.
void TFormAvgCostReSet::RestoreTriggersLeftOff(StatementRunner& runner) {
  struct InfoOnly final : RunObserver {
    TFormAvgCostReSet& form;
    explicit InfoOnly(TFormAvgCostReSet& f) : form(f) {}
    void InfoLine(const std::string& line) override { form.AppendInfo(FromUtf8(PrintableText(line))); }
    void ErrorLine(const std::string&, const std::string&) override {}
  } observer(*this);
  RestoreAbandonedTriggers(runner, observer);
}

void TFormAvgCostReSet::FormShow() {
  try {
    const RememberedState state = LoadRememberedState(environment_.folder / contract::kRememberedStateFileName);
    maskEdit2_->SetMaskText(FromUtf8(state.stocktakeText));
    checkBox3_->setChecked(state.stocktakeOn);
    edit1_->clear();
  } catch (const std::exception& e) {
    ShowError(FromUtf8(e.what()));
  }
}

void TFormAvgCostReSet::FormClose() {
  // An unwritable Bill.ini is reported but does not keep the window open:
  // the operator must always be able to leave.
  try {
    SaveRememberedState(environment_.folder / contract::kRememberedStateFileName,
                        {maskEdit2_->MaskText().toStdString(), checkBox3_->isChecked()});
  } catch (const std::exception& e) {
    ShowError(FromUtf8(e.what()));
  }
}

ConnectionSettings TFormAvgCostReSet::LoadSettings() const {
  const QString database = qEnvironmentVariable(kDatabaseVariable);
  return ResolveConnectionSettings(environment_.folder / contract::kConnectionsFileName, kDefaultConnectionName,
                                   database.isEmpty() ? std::nullopt : std::optional(database.toStdString()));
}

// Built at the first statement, like the connection itself: a missing
// connections file is then reported as the probe's error. Until the
// connection has opened once, each run reads the settings again, so a
// corrected connections.ini needs no restart.
Connection& TFormAvgCostReSet::EnsureConnection() {
  if (!connection_ || !connection_->IsOpen()) {
    connection_.reset();
    ConnectionSettings settings;
    try {
      settings = LoadSettings();
    } catch (const std::exception& e) {
      throw ConnectionSettingsError(e.what());
    }
    connection_ = std::make_unique<Connection>(settings);
  }
  return *connection_;
}

DatabaseSource TFormAvgCostReSet::Source() const {
  DatabaseSource source;
  source.fromVariable = !qEnvironmentVariable(kDatabaseVariable).isEmpty();
  source.connectionsFile = environment_.folder / contract::kConnectionsFileName;
  if (connection_) {
    source.database = connection_->Settings().database;
  } else {
    try {
      source.database = LoadSettings().database;
    } catch (const std::exception&) {
      // No settings: no database to name.
    }
  }
  return source;
}

void TFormAvgCostReSet::ShowDatabase(const std::string& database, bool connected) {
  databaseName_ = DatabaseTitleName(database);
  connectionState_->setText(tr("not connected"));
  connectionState_->setToolTip(FromUtf8(DatabaseWithoutCredentials(database)));
  connectionState_->setVisible(!connected);
  UpdateTitle();
}

// "42 % - 平均成本重置作業 - store.fdb": a minimised window still says how
// far its run is, and which database it works on. Whether it is connected
// is said in red beside the buttons, in the operator's language.
void TFormAvgCostReSet::UpdateTitle() {
  QString title = kWindowTitle;
  if (!databaseName_.isEmpty()) title += QStringLiteral(" - ") + databaseName_;
  if (!titleState_.isEmpty()) title = titleState_ + QStringLiteral(" - ") + title;
  setWindowTitle(title);
}

void TFormAvgCostReSet::ShowError(const QString& text, const QString& details) {
  if (environment_.showError) {
    environment_.showError(text, details);
    return;
  }
  QMessageBox box(QMessageBox::Critical, kWindowTitle, text, QMessageBox::Ok, isVisible() ? this : nullptr);
  if (!details.isEmpty()) box.setDetailedText(details);
  box.exec();
}

void TFormAvgCostReSet::ShowFailure(const OperatorError& error) { ShowError(error.text, error.details); }

bool TFormAvgCostReSet::Ask(const QString& question) {
  if (environment_.ask) return environment_.ask(question);
  QMessageBox box(QMessageBox::Question, kWindowTitle, question, QMessageBox::Yes | QMessageBox::No, this);
  box.setObjectName(QStringLiteral("CloseQuestion"));
  box.setDefaultButton(QMessageBox::No);
  closeQuestion_ = &box;
  const int answer = box.exec();
  closeQuestion_ = nullptr;
  return answer == QMessageBox::Yes;
}

// The run ended while the close question waited: it no longer speaks of a
// running reset.
void TFormAvgCostReSet::RunEndedWhileAsking() {
  if (closeQuestion_) closeQuestion_->setText(tr("The reset has ended. Close the window?"));
}

// --- Window events -------------------------------------------------------

void TFormAvgCostReSet::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  if (event->spontaneous()) return;  // restored from the task bar, not shown anew
  // Keys reach the native window before any control: watching there sees
  // each press once, ahead of the focused control, and lets it go on.
  if (auto* handle = windowHandle()) handle->installEventFilter(this);
  FormShow();
}

void TFormAvgCostReSet::closeEvent(QCloseEvent* event) {
  if (running_) {
    // The operator is asked first: a close stops the run. The product in
    // flight is undone and the closing block runs; the window stays open
    // with its logs until then, and closes after.
    event->ignore();
    if (!closeAfterRun_ && !closeWithoutAsking_ &&
        !Ask(tr("A reset is running. Stop it and close the window once its closing steps are done?")))
      return;
    // The run may have ended while the question waited: it closes all the
    // same once the run's end is handled.
    closeAfterRun_ = true;
    StopRun();
    return;
  }
  FormClose();
  RememberGeometry(this, kGeometryKey);
  event->accept();
}

void TFormAvgCostReSet::CloseOnRequest() {
  closeWithoutAsking_ = true;
  // Nobody may be there to answer a message box: it gives way.
  for (QWidget* widget : QApplication::topLevelWidgets()) {
    if (auto* box = qobject_cast<QMessageBox*>(widget); box && box->isVisible()) box->done(QMessageBox::Ok);
  }
  close();
}

bool TFormAvgCostReSet::eventFilter(QObject* watched, QEvent* event) {
  if (watched != windowHandle() || event->type() != QEvent::KeyPress) return false;
  const int key = static_cast<QKeyEvent*>(event)->key();
  // Esc leaves as the close button does (asking during a run); Enter works
  // the focused button. Both are taken here, before the focused control.
  if (key == Qt::Key_Escape) {
    close();
    return true;
  }
  if (key == Qt::Key_Return || key == Qt::Key_Enter) {
    if (auto* button = qobject_cast<QToolButton*>(focusWidget()); button && button->isEnabled()) {
      button->click();
      return true;
    }
  }
  if (!running_) FormKeyDown(key);
  return false;
}

void TFormAvgCostReSet::FormKeyDown(int key) {
  if (key != Qt::Key_F1) return;
  // Ticked, it stays in view: a run that rewrites history never looks
  // like one that does not.
  if (checkBox1_->isVisible() && checkBox1_->isChecked()) return;
  checkBox1_->setVisible(checkBox1_->isHidden());
}

// --- Buttons and the run -------------------------------------------------

void TFormAvgCostReSet::SpeedButton1Click() {
  if (running_) {
    StopRun();
    return;
  }
  if (ModeFromAddProd(suite_.addProd) == ResetMode::General)
    speedButton6_->click();
  else
    speedButton7_->click();
}

void TFormAvgCostReSet::SpeedButton2Click() { close(); }

void TFormAvgCostReSet::SpeedButton6Click() { RunReset(ResetMode::General); }

void TFormAvgCostReSet::SpeedButton7Click() { RunReset(ResetMode::AddCost); }

ResetOptions TFormAvgCostReSet::OptionsFromControls(ResetMode mode) const {
  ResetOptions options;
  options.specifiedDateOn = checkBox2_->isChecked();
  options.specifiedDate = maskEdit1_->MaskText().toStdString();
  options.condition = radioGroup1_->ItemIndex();
  options.productId = edit1_->text().toStdString();
  options.stocktakeOn = checkBox3_->isChecked();
  options.stocktakeText = maskEdit2_->MaskText().toStdString();
  options.historyOn = checkBox1_->isChecked();
  options.mode = mode;
  options.preview = previewBox_->isChecked();
  return options;
}

void TFormAvgCostReSet::ConnectRunReports() {
  // The engine's lines in the operator's language; the day's log file keeps
  // them as the engine wrote them.
  // A preview's product lines say preview, never reset.
  connect(controller_, &RunController::InfoLine, this, [this](const QString& line) {
    // After "no product selected" the designed "成本重置完成...!" would
    // read as a reset done; the day's log file keeps it.
    if (progressTotal_ == 0 && estimate_.Figures().phase == RunPhase::Closing && line == kResetDoneLine) return;
    AppendInfo(runOptions_.preview ? PreviewLine(OperatorLine(line)) : OperatorLine(line));
  });
  connect(controller_, &RunController::ErrorLine, this,
          [this](const QString& line, const QString& cause) { AppendError(line, OperatorLine(cause)); });
  // A walked product shows at once, greyed, until its commit brings its
  // own lines: the log never calls reset what the database does not hold.
  connect(controller_, &RunController::ProductPending, this,
          [this](const ProductResult& result) {
            infoFollower_->AppendWaiting(WaitingProductText(result, runOptions_.preview));
          });
  connect(controller_, &RunController::ProductFinished, this, [this] {
    infoFollower_->SettleOldestWaiting();
    estimate_.CommitEnded(RunSeconds());
  });
  connect(controller_, &RunController::Committing, this, &TFormAvgCostReSet::ShowCommitting);
  connect(controller_, &RunController::ClosingStarted, this, &TFormAvgCostReSet::ShowClosing);
  connect(controller_, &RunController::Ended, this, &TFormAvgCostReSet::RunEndedWhileAsking);
  connect(controller_, &RunController::ProgressMax, this, &TFormAvgCostReSet::SetProgressMax);
  connect(controller_, &RunController::ProgressStep, this, &TFormAvgCostReSet::StepProgress);
  connect(controller_, &RunController::PreparationStarted, this, &TFormAvgCostReSet::ShowPreparation);
  connect(controller_, &RunController::OthersAttached, this,
          [this](const AttachmentsSeen& seen) {
            if (!seen.Idle()) AppendInfo(OperatorLine(FromUtf8(OthersAttachedLine(seen))));
          });
  connect(controller_, &RunController::OthersWrote, this, [this](const WritesWhileTriggersOff& writes) {
    othersWrote_ = OperatorLine(FromUtf8(OthersWroteLine(writes)));
    AppendInfo(othersWrote_);
  });
  connect(controller_, &RunController::StocktakeCleared, this, [this] { checkBox3_->setChecked(false); });
  // The window's event loop keeps running during a run and repaints what
  // changed, so the designed repaint points need nothing more.
}

// The engine works on a thread of its own so the window keeps repainting and
// shows each line as it comes; the window takes no input meanwhile but
// the stop and leave buttons.
void TFormAvgCostReSet::RunReset(ResetMode mode) {
  if (running_ || RunRefused()) return;
  const ResetOptions options = OptionsFromControls(mode);
  Connection* connection = nullptr;
  try {
    connection = &EnsureConnection();
  } catch (const std::exception& e) {  // no connection settings
    ShowDatabase({}, false);
    ShowFailure(DescribeFailure(e, Source()));
    return;
  }
  // A real run with other programs attached starts only once the operator
  // said so (or they have gone).
  if (!options.preview && !OthersAgreeToRun(this, *connection, environment_.askAboutOthers)) {
    AppendInfo(tr("The reset was not started: other programs are attached to the database."));
    return;
  }
  othersWrote_.clear();
  runOptions_ = options;
  running_ = true;
  // The times count from the click; the closing steps took about as long
  // last time, and the estimate counts them.
  runStart_ = std::chrono::steady_clock::now();
  estimate_ = {};
  progressTotal_ = 0;
  estimate_.SetClosingSeconds(LastClosingSeconds(LogsFolder(environment_.folder)).value_or(0));
  // The options the run uses, whatever is shown: 歷史更動 hides with F1.
  AppendInfo(RunOptionsText(options));
  SetInputBlocked(true);
  SetBusyCursor(true);
  ShowRunning(true);
  // The report, the single product's walk and the day's log file.
  const std::string& database = connection->Settings().database;
  RunRecords records(LogsFolder(environment_.folder), options, database);
  ReportLogFileProblem(records.LogFile().Error());
  const std::filesystem::path databaseFile = LocalDatabaseFile(database);
  costChangeTab_->SetDatabaseFile(databaseFile);
  controller_->Start(*connection, suite_.costTax, environment_.clock, options, &records.Observer());
  controller_->WaitForEnd();
  const RunOutcome& outcome = controller_->LastOutcome();
  if (!outcome.error.isEmpty())
    records.Failed(outcome.error.toStdString());  // the statement and codes, for whoever reads the log
  else if (outcome.StoppedUnreported())
    records.Failed("stopped before the first product");
  // The window said it when the list came out empty, before the closing
  // steps; the day's log file has the engine's line.
  records.NothingSelected(outcome.summary, outcome.error.toStdString());
  // A run that reached its products keeps its report, however it ended;
  // one that selected nothing leaves the last report in view.
  const bool selected = records.LoopReached() && !(outcome.summary && outcome.summary->products == 0);
  if (selected)
    costChangeTab_->ShowRun(records.Report(), records.Trace(), edit1_->text().trimmed(), options.preview);
  if (records.LoopReached()) {
    const KeptReportFiles kept = records.Keep(KeptRunEnding(outcome.summary, outcome.error.toStdString()),
                                              databaseFile.empty() ? KeptFiles{} : KeptFiles{databaseFile});
    if (selected) costChangeTab_->ShowKeptAs(kept.csv, kept.error);
    if (!kept.error.empty()) ReportLogFileProblem("The cost change report was not kept: " + kept.error);
  }
  ReportLogFileProblem(records.LogFile().WriteError());
  RunFinished(outcome);
  if (!othersWrote_.isEmpty()) ShowError(othersWrote_);
  if (closeAfterRun_) {
    closeAfterRun_ = false;
    close();
  }
}

// What the run must not start with: suite settings it never read (the mode
// and the cost basis would be guesses) or a specified date whose year is
// half typed.
bool TFormAvgCostReSet::RunRefused() {
  if (!suiteFailure_.isEmpty()) {
    const QString file = QString::fromStdString((environment_.folder / contract::kSuiteSettingsFileName).string());
    ShowError(tr("No run: the suite settings %1 could not be read when the window opened (%2). Correct the file "
                 "(it must hold the fields Cost_Tax, PRICE_DOT, ADD_PROD and REP_TITLE) and start the program "
                 "again. Nothing was changed.")
                  .arg(file, suiteFailure_));
    return true;
  }
  if (checkBox2_->isChecked() && !maskEdit1_->IsAcceptable()) {
    maskEdit1_->MarkIncomplete();
    ShowError(tr("No run: the year of the specified date %1 is not complete. Enter its four digits, or clear the "
                 "date. Nothing was changed.")
                  .arg(maskEdit1_->displayText()));
    return true;
  }
  return false;
}

void TFormAvgCostReSet::RunFinished(const RunOutcome& outcome) {
  infoFollower_->DropWaiting();
  SetBusyCursor(false);
  SetInputBlocked(false);
  running_ = false;
  ShowRunning(false);
  if (outcome.stopRequested)
    ShowBar(tr("stopped"));
  else if (!outcome.error.isEmpty())
    ShowBar(tr("failed"));  // not "preparing..." for ever
  else if (outcome.summary && outcome.summary->products == 0)
    ShowBar(NothingSelectedCaption());
  else if (outcome.summary)
    ShowBar(ProgressEndCaption(outcome.summary->productsDone, outcome.summary->products,
                                                static_cast<long>(RunSeconds() + 0.5)));
  // The title says whether the database answered this time.
  const DatabaseSource source = Source();
  bool unreachable = false;
  if (outcome.failure) {
    try {
      std::rethrow_exception(outcome.failure);
    } catch (const ConnectError&) {
      unreachable = true;
    } catch (...) {
    }
  }
  ShowDatabase(source.database, !unreachable);
  if (outcome.StoppedUnreported()) AppendInfo(tr("The run was stopped before the first product."));
  if (outcome.summary && outcome.summary->productsFailed > 0) {
    AppendInfo(tr("Products that failed: %1 (their errors are in Error_Log)").arg(outcome.summary->productsFailed));
    pageControl1_->setCurrentWidget(memo2_->parentWidget());
  }
  if (outcome.summary) {
    // What a stop left behind, and what to do about it.
    if (outcome.summary->end != RunEnd::Complete && outcome.summary->products > 0 && !runOptions_.preview)
      AppendInfo(StopSummaryText(*outcome.summary));
    AppendInfo(RunEndText(*outcome.summary, RunSeconds(), runOptions_.preview));
  }
  // The end of the run is in view, however the operator scrolled.
  infoFollower_->ShowEnd();
  errorFollower_->ShowEnd();
  // The information log names them already; the suite's other programs
  // work without them until they are on again, so the operator is told in
  // a message too.
  const QString triggersOff =
      outcome.triggersLeftOff.empty() ? QString() : TriggersLeftOffText(FromUtf8(outcome.triggersLeftOff));
  if (!outcome.error.isEmpty()) {
    OperatorError error = DescribeFailure(outcome.failure, source);
    if (!outcome.failure) error = {outcome.error, {}};
    ShowError(error.text + (triggersOff.isEmpty() ? QString() : QStringLiteral("\n\n") + triggersOff), error.details);
  } else if (!triggersOff.isEmpty())
    ShowError(triggersOff);
}

QString TFormAvgCostReSet::TriggersLeftOffText(const QString& which) {
  return tr("Switching the stock triggers on again failed: %1. The next start of either program, or the next run, "
            "switches them on again.")
      .arg(which);
}

// From the click to now: what the bar and the log's last line say a run took.
double TFormAvgCostReSet::RunSeconds() const {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - runStart_).count();
}

void TFormAvgCostReSet::SetInputBlocked(bool blocked) {
  // The logs stay readable and scrollable; the options do not respond.
  // Of the buttons, "確認重置" is the stop and "離開" asks before it stops.
  panel1_->setEnabled(!blocked);
  for (QWidget* control :
       {static_cast<QWidget*>(speedButton6_), static_cast<QWidget*>(speedButton7_), static_cast<QWidget*>(checkBox1_)})
    control->setEnabled(!blocked);
}

// The run button is the stop button while a run lasts; the bar starts
// empty and says what the run does.
void TFormAvgCostReSet::ShowRunning(bool running) {
  speedButton1_->setText(running ? tr("&Stop") : kRunCaption);
  speedButton1_->setToolTip(running ? tr("Stops the run: the product in flight is undone, the products before it keep "
                                         "their new cost.")
                                    : QString());
  speedButton1_->setEnabled(true);
  titleState_ = running ? tr("preparing") : QString();
  UpdateTitle();
  if (!running) return;
  progressBar1_->setRange(0, 1);
  progressBar1_->setValue(0);
  ShowBar(tr("preparing..."));
  progressBar1_->setTextVisible(true);
}

// The bar's words; a preview's say it is one, whatever the phase.
void TFormAvgCostReSet::ShowBar(const QString& text) {
  progressBar1_->setFormat(runOptions_.preview ? tr("preview: %1").arg(text) : text);
}

void TFormAvgCostReSet::StopRun() {
  if (!running_) return;
  controller_->RequestStop();
  // Asked once; the run ends after its closing steps. The bar says at once
  // what the stop waits for, and for how long.
  speedButton1_->setEnabled(false);
  estimate_.StopRequested(RunSeconds());
  DrawProgress();
}

void TFormAvgCostReSet::SetBusyCursor(bool on) {
  if (on == busyCursor_) return;
  busyCursor_ = on;
  if (on)
    QGuiApplication::setOverrideCursor(Qt::WaitCursor);
  else
    QGuiApplication::restoreOverrideCursor();
}

// A day's log file that cannot be written is said once, in the window and
// on standard error, and the run goes on without it.
void TFormAvgCostReSet::ReportLogFileProblem(const std::string& problem) {
  if (problem.empty()) return;
  infoFollower_->Append(FromUtf8(problem));
  qCWarning(lcRunLog).noquote() << FromUtf8(problem);
}

void TFormAvgCostReSet::AppendInfo(const QString& line) {
  infoFollower_->Append(line);
  qCInfo(lcRunLog).noquote() << line;
}

// The database's message goes under its error line, indented as the batch
// front end writes it.
void TFormAvgCostReSet::AppendError(const QString& line, const QString& cause) {
  errorFollower_->Append(line);
  qCInfo(lcRunLog).noquote() << line;
  if (cause.isEmpty()) return;
  QString indented = cause;
  indented.replace(u'\n', QStringLiteral("\n        "));
  const QString causeLine = QStringLiteral("    ") + tr("cause: %1").arg(indented);
  errorFollower_->Append(causeLine);
  qCInfo(lcRunLog).noquote() << causeLine;
}

void TFormAvgCostReSet::SetProgressMax(qsizetype max) {
  // Qt draws an empty range as a busy indicator; an empty list shows an
  // empty bar instead.
  progressBar1_->setRange(0, max == 0 ? 1 : static_cast<int>(max));
  progressBar1_->setValue(0);
  progressTotal_ = static_cast<std::size_t>(max);
  estimate_.Start(progressTotal_, RunSeconds());
  if (max == 0) {
    // Said before the closing steps, so the run's end is not taken for one
    // that changed something.
    AppendInfo(NothingSelectedText(runOptions_));
    if (!controller_->StopRequested()) ShowBar(NothingSelectedCaption());
    return;
  }
  DrawProgress();
}

// A group's commit can take a while (half a minute on a large database):
// the bar says what the run is doing, how many products it writes and for
// how long, and the stop button what it can still do.
void TFormAvgCostReSet::ShowCommitting(qsizetype count) {
  estimate_.CommitStarted(static_cast<std::size_t>(count), RunSeconds());
  DrawProgress();
  if (!controller_->StopRequested())
    speedButton1_->setToolTip(
        tr("Stops the run: the products being written are undone, the products before them keep "
           "their new cost."));
}

void TFormAvgCostReSet::ShowClosing() {
  estimate_.ClosingStarted(RunSeconds());
  titleState_ = QStringLiteral("100 %");
  DrawProgress();
  // The closing steps always run to their end: nothing is left to stop.
  speedButton1_->setEnabled(false);
  speedButton1_->setToolTip(tr("The closing steps always run to their end; nothing is left to stop."));
}

void TFormAvgCostReSet::StepProgress() {
  if (progressBar1_->value() < progressBar1_->maximum()) progressBar1_->setValue(progressBar1_->value() + 1);
  estimate_.Observe(static_cast<std::size_t>(progressBar1_->value()), RunSeconds());
  // The words are redrawn a few times a second, never for every product.
  const bool last = static_cast<std::size_t>(progressBar1_->value()) >= progressTotal_;
  if (!last && std::chrono::steady_clock::now() - progressShown_ < std::chrono::milliseconds(200)) return;
  DrawProgress();
}

// The bar and the title say the phase, the count and the times; after a
// stop, what the stop waits for.
void TFormAvgCostReSet::DrawProgress() {
  if (!running_) return;
  progressShown_ = std::chrono::steady_clock::now();
  const ProgressFigures f = estimate_.Figures();
  if (f.phase == RunPhase::Preparing)
    titleState_ = tr("preparing");
  else if (f.phase != RunPhase::Closing && progressTotal_ > 0)
    titleState_ = QStringLiteral("%1 %").arg(100 * f.done / progressTotal_);
  UpdateTitle();
  if (progressTotal_ == 0 && f.phase != RunPhase::Preparing && !f.stopping) return;  // "no product selected" stays
  ShowBar(ProgressCaption(f));
}

// Every second of a run the times move, whatever the phase: a commit or a
// closing step that takes a while is seen to go on.
void TFormAvgCostReSet::TickProgress() {
  if (!running_) return;
  estimate_.Tick(RunSeconds());
  DrawProgress();
}

// An opening of the database that waits says so in the information log
// too. The line comes from the watch's thread; it already went to standard
// error there.
void TFormAvgCostReSet::ShowOpeningNotices() {
  SetOpeningNoticeSink([this](const std::string& line) {
    QMetaObject::invokeMethod(
        this, [this, text = FromUtf8(line)] { infoFollower_->Append(text); }, Qt::QueuedConnection);
  });
}

void TFormAvgCostReSet::ShowPreparation(PreparationStep step) {
  AppendInfo(OperatorLine(FromUtf8(PreparationLine(step))));
  estimate_.Preparing(step, RunSeconds());
  DrawProgress();
}

}  // namespace avgcost
