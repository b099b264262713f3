#pragma once
// The main window of the average cost reset: the run's options, the two
// buttons, the progress bar and the two logs.
#include <QLoggingCategory>
#include <QWidget>
#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>

#include "db/connection.h"
#include "db/statement_runner.h"
#include "engine/calendar.h"
#include "engine/reset_options.h"
#include "app/others_question.h"
#include "engine/run_progress.h"
#include "settings/suite_folder.h"
#include "settings/suite_settings.h"

class QCheckBox;
class QFrame;
class QLabel;
class QMessageBox;
class QLineEdit;
class QPlainTextEdit;
class QProgressBar;
class QTabWidget;
class QTimer;
class QToolButton;

namespace avgcost {

class MaskedDateEdit;
class RadioGroup;
class RunController;
class CostChangeTab;
class LogFollower;
struct RunOutcome;
struct DatabaseSource;
struct OperatorError;
enum class PreparationStep;

// The two logs' lines, also written through Qt's logging (off unless
// QT_LOGGING_RULES="avgcost.log.info=true"): a window started by a script
// leaves its run on standard error.
Q_DECLARE_LOGGING_CATEGORY(lcRunLog)

// What the window takes from its surroundings; tests replace each part.
struct WindowEnvironment {
  // Where connections.ini, Zintova.dat and Bill.ini lie.
  std::filesystem::path folder = SuiteFolder();
  Clock clock = Today;
  // Shows an error to the operator, with the details folded under it
  // (the statement, the database's codes); empty: a message box.
  std::function<void(const QString& text, const QString& details)> showError;
  // Asks the operator a yes-or-no question; empty: a message box.
  std::function<bool(const QString&)> ask;
  // Asks whether a real run goes on while other programs are attached;
  // empty: a message box with its three answers.
  std::function<OthersAnswer(const QString&)> askAboutOthers;
};

// Replaces the database of the named connection (and stands in for a
// missing connections.ini), so a demo runs without editing that file.
inline constexpr const char* kDatabaseVariable = "AVGCOST_DATABASE";

class TFormAvgCostReSet : public QWidget {
  Q_OBJECT

 public:
  explicit TFormAvgCostReSet(WindowEnvironment environment = {}, QWidget* parent = nullptr);
  ~TFormAvgCostReSet() override;

  const SuiteSettings& Suite() const { return suite_; }
  bool Running() const { return running_; }
  RunController& Controller() { return *controller_; }
  // A request to close from outside the window (a stop signal): as the
  // close button, and a message box waiting for the operator gives way.
  void CloseOnRequest();
  // The options of a run in `mode`, as the controls hold them now.
  ResetOptions OptionsFromControls(ResetMode mode) const;

  // Event handlers.
  void FormCreate();
  void FormShow();
  void FormClose();
  void FormKeyDown(int key);
  void SpeedButton1Click();
  void SpeedButton2Click();
  void SpeedButton6Click();
  void SpeedButton7Click();

  // Said when a run could not switch the stock triggers on again.
  static QString TriggersLeftOffText(const QString& which);

 protected:
  void showEvent(QShowEvent* event) override;
  void closeEvent(QCloseEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void BuildControls();
  QWidget* BuildOptionsPanel();
  QWidget* BuildLogsPanel();
  QWidget* BuildButtonsPanel();
  void AddErrorActions(QWidget* errorPage);
  void SetMinimumToTheDesign();
  void ConnectRunReports();
  void RunReset(ResetMode mode);
  bool RunRefused();
  void RunFinished(const RunOutcome& outcome);
  Connection& EnsureConnection();
  ConnectionSettings LoadSettings() const;
  void ShowError(const QString& text, const QString& details = {});
  void ShowFailure(const OperatorError& error);
  // Where the database comes from, as far as the settings say.
  DatabaseSource Source() const;
  // The title names the window, the database and, during a run, how far
  // it is; a red line says when the database is not connected.
  void ShowDatabase(const std::string& database, bool connected);
  void UpdateTitle();
  void ShowCommitting(qsizetype count);
  void ShowClosing();
  void RunEndedWhileAsking();
  bool Ask(const QString& question);
  void StopRun();
  void ShowBar(const QString& text);
  void ShowRunning(bool running);
  void SetInputBlocked(bool blocked);
  void SetBusyCursor(bool on);

  void AppendInfo(const QString& line);
  void ReportLogFileProblem(const std::string& problem);
  void RestoreTriggersLeftOff(StatementRunner& runner);
  void AppendError(const QString& line, const QString& cause);
  void SetProgressMax(qsizetype max);
  void StepProgress();
  void DrawProgress();
  void TickProgress();
  double RunSeconds() const;
  void ShowPreparation(PreparationStep step);
  void ShowOpeningNotices();

  WindowEnvironment environment_;
  SuiteSettings suite_;
  // Why the suite settings could not be read at creation; empty when they
  // were. A run is refused while it is not empty.
  QString suiteFailure_;
  std::unique_ptr<Connection> connection_;  // built at the first statement
  RunController* controller_ = nullptr;
  bool running_ = false;
  bool closeAfterRun_ = false;
  bool closeWithoutAsking_ = false;  // a stop signal: nobody may be there to answer
  std::chrono::steady_clock::time_point progressShown_, runStart_;
  std::size_t progressTotal_ = 0;
  ProgressEstimate estimate_;
  QTimer* progressTimer_ = nullptr;
  ResetOptions runOptions_;
  QString databaseName_;
  QString titleState_;  // how far the run is ("42 %"); empty: no run
  QMessageBox* closeQuestion_ = nullptr;
  QString othersWrote_;  // said once the run has ended
  QLabel* connectionState_ = nullptr;
  bool busyCursor_ = false;

  QFrame* panel1_ = nullptr;
  QCheckBox* checkBox2_ = nullptr;
  MaskedDateEdit* maskEdit1_ = nullptr;
  QLineEdit* edit1_ = nullptr;
  RadioGroup* radioGroup1_ = nullptr;
  QCheckBox* checkBox3_ = nullptr;
  MaskedDateEdit* maskEdit2_ = nullptr;
  QFrame* panel2_ = nullptr;
  QProgressBar* progressBar1_ = nullptr;
  QTabWidget* pageControl1_ = nullptr;
  QPlainTextEdit* memo1_ = nullptr;
  QPlainTextEdit* memo2_ = nullptr;
  LogFollower* infoFollower_ = nullptr;
  LogFollower* errorFollower_ = nullptr;
  QFrame* panel3_ = nullptr;
  QToolButton* speedButton1_ = nullptr;
  QToolButton* speedButton2_ = nullptr;
  QToolButton* speedButton6_ = nullptr;
  QToolButton* speedButton7_ = nullptr;
  QCheckBox* checkBox1_ = nullptr;
  // Added beside the designed controls: the preview box and the cost change page.
  QCheckBox* previewBox_ = nullptr;
  CostChangeTab* costChangeTab_ = nullptr;
};

}  // namespace avgcost
