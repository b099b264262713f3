#pragma once
// The main window of the average cost reset: the run's options, the two
// buttons, the progress bar and the two logs.
#include <QWidget>
#include <filesystem>
#include <functional>
#include <memory>

#include "db/connection.h"
#include "engine/calendar.h"
#include "engine/reset_options.h"
#include "db/statement_runner.h"
#include "engine/reset_run.h"
#include "settings/suite_folder.h"
#include "settings/suite_settings.h"

class QCheckBox;
class QFrame;
class QLineEdit;
class QPlainTextEdit;
class QProgressBar;
class QTabWidget;
class QToolButton;

namespace avgcost {

class MaskedDateEdit;
class RadioGroup;
class WindowObserver;

// What the window takes from its surroundings; tests replace each part.
struct WindowEnvironment {
  // Where connections.ini, Zintova.dat and Bill.ini lie.
  std::filesystem::path folder = SuiteFolder();
  Clock clock = Today;
  // Shows an error to the operator; empty: a message box.
  std::function<void(const QString&)> showError;
};

inline constexpr const char* kSuiteSettingsFileName = "Zintova.dat";
inline constexpr const char* kRememberedStateFileName = "Bill.ini";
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

 protected:
  void showEvent(QShowEvent* event) override;
  void closeEvent(QCloseEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  friend class WindowObserver;

  void BuildControls();
  void RunReset(ResetMode mode);
  Connection& EnsureConnection();
  ConnectionSettings LoadSettings() const;
  void ShowError(const QString& text);
  void SetInputBlocked(bool blocked);
  void SetBusyCursor(bool on);

  // Observer calls, on the interface thread.
  void AppendInfo(const QString& line);
  void RestoreTriggersLeftOff(StatementRunner& runner);
  void AppendError(const QString& line);
  void SetProgressMax(std::size_t max);
  void StepProgress();

  WindowEnvironment environment_;
  SuiteSettings suite_;
  std::unique_ptr<Connection> connection_;  // built at the first statement
  std::unique_ptr<WindowObserver> observer_;
  std::unique_ptr<ResetRun> run_;  // the last run; its lists stay until the next
  bool running_ = false;
  bool closeAfterRun_ = false;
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
  QFrame* panel3_ = nullptr;
  QToolButton* speedButton1_ = nullptr;
  QToolButton* speedButton2_ = nullptr;
  QToolButton* speedButton6_ = nullptr;
  QToolButton* speedButton7_ = nullptr;
  QCheckBox* checkBox1_ = nullptr;
};

}  // namespace avgcost
