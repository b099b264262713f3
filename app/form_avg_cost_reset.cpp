#include "app/form_avg_cost_reset.h"

#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QFrame>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QShowEvent>
#include <QTabWidget>
#include <QToolButton>
#include <QVBoxLayout>
#include <QWindow>
#include <algorithm>
#include <exception>
#include <memory>

#include "app/cost_change_tab.h"
#include "app/log_follower.h"
#include "app/masked_date_edit.h"
#include "app/progress_caption.h"
#include "app/qt_text.h"
#include "app/radio_group.h"
#include "app/run_controller.h"
#include "app/run_records.h"
#include "app/window_fonts.h"
#include "db/connection_settings.h"
#include "db/database_file.h"
#include "db/opening_watch.h"
#include "db/schema_contract.h"
#include "db/statement_runner.h"
#include "engine/no_product_matched.h"
#include "engine/run_guard.h"
#include "engine/run_progress.h"
#include "settings/remembered_state.h"

namespace avgcost {

Q_LOGGING_CATEGORY(lcRunLog, "avgcost.log", QtWarningMsg)

namespace {

const QColor kPanelColour(255, 255, 128);  // light yellow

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
  setWindowTitle(QStringLiteral("平均成本重置作業"));
  setFont(WindowFont());
  QPalette palette = this->palette();
  palette.setColor(QPalette::Window, QApplication::palette().color(QPalette::Button));
  setPalette(palette);
  setAutoFillBackground(true);
  BuildControls();
  ConnectRunReports();
  ShowOpeningNotices();
  // The designed outer size is 551 x 424 with a 4 px border and a 26 px
  // caption bar; Qt sizes the inside, which holds the three panels
  // (61 + 288 + 41 high).
  move(355, 103);
  resize(543, 390);
  SetMinimumToTheDesign();
  FormCreate();
  // The last run's report, from this program or the batch, until a run
  // here gives a new one.
  costChangeTab_->ShowLastKeptReport();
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
  setTabOrder(maskEdit2_, speedButton1_);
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
  radioGroup1_ =
      new RadioGroup(QStringLiteral("指定條件"), {QStringLiteral("進退商品"), QStringLiteral("異動商品")}, 2, panel1_);
  radioGroup1_->setObjectName(QStringLiteral("RadioGroup1"));
  radioGroup1_->setGeometry(365, 2, 169, 35);
  radioGroup1_->SetItemIndex(0);
  checkBox3_ = MakeCheckBox("CheckBox3", QStringLiteral("盤點日期"), {16, 37, 77, 17}, panel1_);
  checkBox3_->hide();
  maskEdit2_ = MakeDateEdit("MaskEdit2", {94, 34, 82, 21}, panel1_);
  maskEdit2_->hide();
  // In the free space right of the hidden stocktake date, clear of every
  // designed control.
  previewBox_ = MakeCheckBox("CheckBoxPreview", QStringLiteral("預覽"), {180, 36, 50, 17}, panel1_);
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
  AddErrorActions(tabSheet2);
  pageControl1_->addTab(costChangeTab_, QStringLiteral("成本變動"));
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
  speedButton1_ = MakeSpeedButton("SpeedButton1", QStringLiteral("確認重置"), {159, 8, 91, 25}, panel3_);
  speedButton2_ = MakeSpeedButton("SpeedButton2", QStringLiteral("離開"), {287, 8, 91, 25}, panel3_);
  speedButton6_ = MakeSpeedButton("SpeedButton6", QStringLiteral("一般"), {394, 8, 34, 25}, panel3_, Qt::NoFocus);
  speedButton6_->hide();
  speedButton7_ = MakeSpeedButton("SpeedButton7", QStringLiteral("add"), {431, 8, 34, 25}, panel3_, Qt::NoFocus);
  speedButton7_->hide();
  checkBox1_ = MakeCheckBox("CheckBox1", QStringLiteral("歷史更動"), {32, 16, 97, 17}, panel3_);
  checkBox1_->hide();
  return panel3_;
}

// Under the error log: the failed products as a list to work through
// (the cost change page, failed ones only), and the folder of the logs and
// kept reports. The log's own lines copy as text.
void TFormAvgCostReSet::AddErrorActions(QWidget* errorPage) {
  auto* failed = new QPushButton(QStringLiteral("失敗商品清單"), errorPage);
  failed->setObjectName(QStringLiteral("ShowFailedProducts"));
  failed->setToolTip(QStringLiteral("成本變動頁只列出失敗的商品 (the cost changes of the failed products only)"));
  connect(failed, &QPushButton::clicked, this, [this] {
    costChangeTab_->SetFailedOnly(true);
    pageControl1_->setCurrentWidget(costChangeTab_);
  });
  auto* folder = new QPushButton(QStringLiteral("記錄資料夾"), errorPage);
  folder->setObjectName(QStringLiteral("OpenLogsFolderFromErrors"));
  folder->setToolTip(QStringLiteral("開啟記錄檔與保存報告的資料夾 (open the folder of the logs and kept reports)"));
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
  // Each step needs the one before: a failure skips the rest, and the
  // window opens with what was set so far.
  try {
    ReadSuiteSettings(environment_.folder / contract::kSuiteSettingsFileName, suite_);
  } catch (const std::exception& e) {
    suiteFailure_ = FromUtf8(e.what());
    ShowError(tr("The suite settings could not be read:\n%1").arg(suiteFailure_));
  }
  try {
    StatementRunner probe(EnsureConnection());
    probe.Query({"select MAX(NEXT_DATE) from CARRY_LIST"});
  } catch (const std::exception& e) {
    // Unreadable settings were said already; the database is tried only
    // for the repair below.
    if (suiteFailure_.isEmpty()) ShowError(tr("The database could not be reached:\n%1").arg(FromUtf8(e.what())));
    return;
  }
  // The repair of a killed run needs only the database: it runs whatever
  // the settings say. A failed repair is shown, but the date defaults are
  // set all the same: without them the next click would be a full run.
  try {
    StatementRunner runner(*connection_);
    RestoreTriggersLeftOff(runner);
  } catch (const std::exception& e) {
    ShowError(tr("The stock triggers that an interrupted reset left off could not be switched on again:\n%1")
                  .arg(FromUtf8(e.what())));
  }
  if (!suiteFailure_.isEmpty()) return;  // no run can start: the rest waits for settings
  maskEdit1_->SetMaskText(FromUtf8(FormatYmd(AddDays(environment_.clock(), -2))));
  checkBox2_->setChecked(true);
}

// A reset that died with the stock triggers off left every program of the
// suite without them: the next start switches them on and says so.
void TFormAvgCostReSet::RestoreTriggersLeftOff(StatementRunner& runner) {
  struct InfoOnly final : RunObserver {
    TFormAvgCostReSet& form;
    explicit InfoOnly(TFormAvgCostReSet& f) : form(f) {}
    void InfoLine(const std::string& line) override { form.AppendInfo(FromUtf8(line)); }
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
    connection_ = std::make_unique<Connection>(LoadSettings());
  }
  return *connection_;
}

void TFormAvgCostReSet::ShowError(const QString& text) {
  if (environment_.showError) {
    environment_.showError(text);
    return;
  }
  QMessageBox::critical(isVisible() ? this : nullptr, windowTitle(), text);
}

bool TFormAvgCostReSet::Ask(const QString& question) {
  if (environment_.ask) return environment_.ask(question);
  return QMessageBox::question(this, windowTitle(), question, QMessageBox::Yes | QMessageBox::No, QMessageBox::No) ==
         QMessageBox::Yes;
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
  if (key == Qt::Key_F1) checkBox1_->setVisible(checkBox1_->isHidden());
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
  connect(controller_, &RunController::InfoLine, this, &TFormAvgCostReSet::AppendInfo);
  connect(controller_, &RunController::ErrorLine, this, &TFormAvgCostReSet::AppendError);
  connect(controller_, &RunController::ProgressMax, this, &TFormAvgCostReSet::SetProgressMax);
  connect(controller_, &RunController::ProgressStep, this, &TFormAvgCostReSet::StepProgress);
  connect(controller_, &RunController::PreparationStarted, this, &TFormAvgCostReSet::ShowPreparation);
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
    ShowError(tr("The run could not start:\n%1").arg(FromUtf8(e.what())));
    return;
  }
  running_ = true;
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
    records.Failed(outcome.error.toStdString());
  else if (outcome.StoppedUnreported())
    records.Failed("stopped before the first product");
  if (outcome.summary) {
    if (const std::string none = NoProductMatchedLine(options, *outcome.summary); !none.empty()) {
      records.Observer().InfoLine(none);
      AppendInfo(FromUtf8(none));
    }
  }
  costChangeTab_->ShowRun(records.Report(), records.Trace(), edit1_->text().trimmed(), options.preview);
  // A run that reached its products keeps its report, however it ended.
  if (records.LoopReached()) {
    const KeptReportFiles kept = records.Keep(KeptRunEnding(outcome.summary, outcome.error.toStdString()),
                                              databaseFile.empty() ? KeptFiles{} : KeptFiles{databaseFile});
    costChangeTab_->ShowKeptAs(kept.csv, kept.error);
    if (!kept.error.empty()) ReportLogFileProblem("The cost change report was not kept: " + kept.error);
  }
  ReportLogFileProblem(records.LogFile().WriteError());
  RunFinished(outcome);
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
  SetBusyCursor(false);
  SetInputBlocked(false);
  running_ = false;
  ShowRunning(false);
  if (outcome.stopRequested)
    progressBar1_->setFormat(tr("stopped"));
  else if (!outcome.error.isEmpty())
    progressBar1_->setFormat(tr("failed"));  // not "preparing..." for ever
  if (outcome.StoppedUnreported()) AppendInfo(tr("The run was stopped before the first product."));
  if (outcome.summary && outcome.summary->productsFailed > 0) {
    AppendInfo(tr("Products that failed: %1 (their errors are in Error_Log)").arg(outcome.summary->productsFailed));
    pageControl1_->setCurrentWidget(memo2_->parentWidget());
  }
  // The end of the run is in view, however the operator scrolled.
  infoFollower_->ShowEnd();
  errorFollower_->ShowEnd();
  // The information log names them already; the suite's other programs
  // work without them until they are on again, so the operator is told in
  // a message too.
  const QString triggersOff =
      outcome.triggersLeftOff.empty() ? QString() : TriggersLeftOffText(FromUtf8(outcome.triggersLeftOff));
  if (!outcome.error.isEmpty())
    ShowError(tr("The run ended with an error:\n%1").arg(outcome.error) +
              (triggersOff.isEmpty() ? QString() : QStringLiteral("\n\n") + triggersOff));
  else if (!triggersOff.isEmpty())
    ShowError(triggersOff);
}

QString TFormAvgCostReSet::TriggersLeftOffText(const QString& which) {
  return tr("Switching the stock triggers on again failed: %1. The next start of either program, or the next run, "
            "switches them on again.")
      .arg(which);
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
  speedButton1_->setText(running ? QStringLiteral("停止") : QStringLiteral("確認重置"));
  speedButton1_->setEnabled(true);
  if (!running) return;
  progressBar1_->setRange(0, 1);
  progressBar1_->setValue(0);
  progressBar1_->setFormat(tr("preparing..."));
  progressBar1_->setTextVisible(true);
}

void TFormAvgCostReSet::StopRun() {
  if (!running_) return;
  controller_->RequestStop();
  // Asked once; the run ends after its closing steps.
  speedButton1_->setEnabled(false);
  progressBar1_->setFormat(tr("stopping..."));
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
  progressStart_ = std::chrono::steady_clock::now();
  if (!controller_->StopRequested()) progressBar1_->setFormat(ProgressCaption(MeasureProgress(0, progressTotal_, 0)));
}

void TFormAvgCostReSet::StepProgress() {
  if (progressBar1_->value() < progressBar1_->maximum()) progressBar1_->setValue(progressBar1_->value() + 1);
  // The words are redrawn a few times a second, never for every product.
  const auto now = std::chrono::steady_clock::now();
  const bool last = static_cast<std::size_t>(progressBar1_->value()) >= progressTotal_;
  if (controller_->StopRequested() || (!last && now - progressShown_ < std::chrono::milliseconds(200))) return;
  progressShown_ = now;
  const double seconds = std::chrono::duration<double>(now - progressStart_).count();
  progressBar1_->setFormat(
      ProgressCaption(MeasureProgress(static_cast<std::size_t>(progressBar1_->value()), progressTotal_, seconds)));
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
  AppendInfo(FromUtf8(PreparationLine(step)));
  if (!controller_->StopRequested()) progressBar1_->setFormat(tr("preparing..."));
}

}  // namespace avgcost
