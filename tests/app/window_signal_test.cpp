// The window as a program of its own under SIGTERM, SIGINT and SIGHUP: during
// a run the signal stops the run and the window closes once the closing
// block is done; idle, it closes as by its close button; with a dialog open
// (a start-up message, a file dialog, a confirmation) the dialog gives way
// first. The database client library never sees the signal.
#include <gtest/gtest.h>
#include <pthread.h>
#include <signal.h>

#include <QApplication>
#include <QDate>
#include <QDeadlineTimer>
#include <QFileDialog>
#include <QMessageBox>
#include <QProcess>
#include <QProcessEnvironment>
#include <QThread>
#include <QTimer>
#include <fstream>
#include <functional>
#include <memory>
#include <string>

#include "app/close_signals.h"
#include "process/stop_signal_set.h"
#include "support/silent_server.h"
#include "support/temp_dir.h"
#include "support/test_database.h"
#include "window_fixture.h"

namespace avgcost::test {
namespace {

// The three signals are blocked in the program's main thread: main() has
// begun, and a signal from now on is taken by the window.
bool CloseSignalsBlocked(qint64 pid) {
  std::ifstream status("/proc/" + std::to_string(pid) + "/status");
  for (std::string line; std::getline(status, line);) {
    if (line.rfind("SigBlk:", 0) != 0) continue;
    const unsigned long long mask = std::stoull(line.substr(7), nullptr, 16);
    const unsigned long long wanted = (1ULL << (SIGINT - 1)) | (1ULL << (SIGTERM - 1)) | (1ULL << (SIGHUP - 1));
    return (mask & wanted) == wanted;
  }
  return false;
}

class WindowSignals : public ::testing::Test {
 protected:
  void SetUp() override { WriteBytes(folder_.Path() / "Zintova.dat", SuiteFileXml({})); }

  void StartWindow(bool runAtStart, const std::string& database = {}) {
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("QT_QPA_PLATFORM", "offscreen");
    environment.insert("AVGCOST_SUITE_DIR", QString::fromStdString(folder_.Path().string()));
    environment.insert("AVGCOST_DATABASE", QString::fromStdString(database.empty() ? db_.Path() : database));
    environment.insert("QT_LOGGING_RULES", "avgcost.log.info=true\navgcost.dialog.info=true");
    environment.insert("QT_FORCE_STDERR_LOGGING", "1");
    environment.insert("LANG", "C.UTF-8");
    // The window remembers its size there, not in the tester's own folder.
    environment.insert("XDG_CONFIG_HOME", QString::fromStdString((folder_ / "config").string()));
    if (runAtStart) environment.insert("AVGCOST_RUN_AT_START", "1");
    window_.setProcessEnvironment(environment);
    window_.setProcessChannelMode(QProcess::MergedChannels);
    window_.start(QStringLiteral(AVGCOST_WINDOW_EXE), {});
    ASSERT_TRUE(window_.waitForStarted());
  }

  // Reads the window's output until it holds `text`, or the window's run
  // or the window itself ends, or a minute has passed.
  bool WaitForOutput(const QString& text) {
    const QDeadlineTimer deadline(60000);
    while (!output_.contains(text)) {
      if (output_.contains(QStringLiteral("STEP6..ok"))) return false;
      if (window_.state() != QProcess::Running && window_.bytesAvailable() == 0) return false;
      if (deadline.hasExpired()) {
        ADD_FAILURE() << "waited 60 s for the window to write \"" << text.toStdString() << "\"";
        return false;
      }
      window_.waitForReadyRead(1000);
      output_ += QString::fromUtf8(window_.readAll());
    }
    return true;
  }

  // Waits (at most a minute) until the window's main() has begun.
  bool WaitUntilSignalsBlocked() {
    const QDeadlineTimer deadline(60000);
    while (!CloseSignalsBlocked(window_.processId())) {
      if (deadline.hasExpired() || window_.state() != QProcess::Running) {
        ADD_FAILURE() << "waited 60 s for the window to block the close signals";
        return false;
      }
      QThread::msleep(10);
    }
    return true;
  }

  // Waits for the window to end and returns its exit code (-1 when a
  // signal ended it, -2 when it lives on: the signal went astray).
  int WaitForExit() {
    if (!window_.waitForFinished(120000)) {
      window_.kill();
      window_.waitForFinished(-1);
      return -2;
    }
    output_ += QString::fromUtf8(window_.readAll());
    return window_.exitStatus() == QProcess::NormalExit ? window_.exitCode() : -1;
  }

  TempDir folder_;
  TestDatabase db_;
  QProcess window_;
  QString output_;
};

struct SignalCase {
  int signal;
  bool duringARun;
};

TEST_F(WindowSignals, ASignalClosesTheWindowAndDuringARunStopsItFirst) {
  // A run long enough to be met in its loop. The window's run is limited to
  // the products bought since two days ago.
  SeedProducts(db_, 20000, QDate::currentDate().toString(QStringLiteral("yyyy/MM/dd")).toStdString());
  db_.Disconnect();
  const SignalCase cases[] = {
      {SIGTERM, true},
      {SIGINT, true},
      {SIGHUP, false},
      {SIGTERM, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(strsignal(c.signal)) + (c.duringARun ? " during a run" : " idle"));
    std::filesystem::remove(folder_.Path() / "Bill.ini");
    output_.clear();
    StartWindow(c.duringARun);
    if (c.duringARun) {
      ASSERT_TRUE(WaitForOutput(QStringLiteral("重置OK..6"))) << output_.toStdString();
    } else {
      ASSERT_TRUE(WaitUntilSignalsBlocked());
    }
    ASSERT_EQ(::kill(static_cast<pid_t>(window_.processId()), c.signal), 0);

    EXPECT_EQ(WaitForExit(), 0) << output_.toStdString();
    EXPECT_EQ(output_.contains(QStringLiteral("STEP6..ok\n")), c.duringARun) << output_.toStdString();
    EXPECT_EQ(output_.contains(QStringLiteral("stopped after ")), c.duringARun);
    EXPECT_FALSE(output_.contains(QStringLiteral("成本重置完成")));
    EXPECT_FALSE(output_.contains(QStringLiteral("shutdown"))) << output_.toStdString();
    EXPECT_TRUE(std::filesystem::exists(folder_.Path() / "Bill.ini")) << "closed as by its close button";
    EXPECT_EQ(db_.TriggerStates(), "0000000");
    EXPECT_EQ(db_.Text("SELECT COUNT(*) FROM CARRY_LIST"), "0");
    db_.Disconnect();
  }
}

// The window's start-up messages are modal: each signal ends the window
// while one is open. It ends before it is shown, so Bill.ini, not read yet,
// is not written either.
TEST_F(WindowSignals, AStartUpMessageGivesWayToEachSignal) {
  struct Case {
    int signal;
    const char* message;
    bool settingsUnreadable;
  };
  const Case cases[] = {
      {SIGTERM, "The suite settings could not be read", true},
      {SIGINT, "The suite settings could not be read", true},
      {SIGHUP, "could not be opened", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(strsignal(c.signal)) + " with \"" + c.message + "\" open");
    WriteBytes(folder_.Path() / "Zintova.dat", c.settingsUnreadable ? "not the settings" : SuiteFileXml({}));
    output_.clear();
    db_.Disconnect();
    StartWindow(false, c.settingsUnreadable ? db_.Path() : (folder_.Path() / "missing.fdb").string());
    ASSERT_TRUE(WaitForOutput(QStringLiteral("dialog open:"))) << output_.toStdString();
    EXPECT_TRUE(output_.contains(QString::fromUtf8(c.message))) << output_.toStdString();
    ASSERT_EQ(::kill(static_cast<pid_t>(window_.processId()), c.signal), 0);
    EXPECT_EQ(WaitForExit(), 0) << output_.toStdString();
    EXPECT_FALSE(std::filesystem::exists(folder_.Path() / "Bill.ini"));
  }
}

// An opening that never ends (a server that takes the connection and never
// answers) says what it waits for, and a signal then ends the window with
// the stopped status instead of waiting on.
TEST_F(WindowSignals, ASignalEndsAnOpeningThatWaits) {
  SilentServer server;
  StartWindow(false, server.Database("/srv/suite.fdb"));
  ASSERT_TRUE(WaitForOutput(QStringLiteral("it waits for the server to answer"))) << output_.toStdString();
  ASSERT_EQ(::kill(static_cast<pid_t>(window_.processId()), SIGTERM), 0);
  EXPECT_EQ(WaitForExit(), 130) << output_.toStdString();
  EXPECT_TRUE(output_.contains(QStringLiteral("nothing was changed"))) << output_.toStdString();
}

// A dialog open when the signal comes gives way as if cancelled, and so
// does every dialog that opens after it. The signal is sent to this thread
// alone, which blocks it as the window's main() does.
TEST(CloseSignalsTest, EveryDialogGivesWayToASignal) {
  sigset_t before;
  const sigset_t stops = StopSignalSet();
  ASSERT_EQ(pthread_sigmask(SIG_BLOCK, &stops, &before), 0);
  struct Restore {
    sigset_t mask;
    ~Restore() { pthread_sigmask(SIG_SETMASK, &mask, nullptr); }
  } restore{before};
  struct Case {
    const char* dialog;
    std::function<bool()> open;  // true when it came back cancelled
  };
  const Case cases[] = {
      {"file dialog",
       [] { return QFileDialog::getSaveFileName(nullptr, "save", "cost-changes.csv", "CSV (*.csv)").isEmpty(); }},
      {"confirmation", [] { return QMessageBox::question(nullptr, "confirm", "Replace?") != QMessageBox::Yes; }},
      {"message",
       [] {
         QMessageBox::critical(nullptr, "error", "failed");
         return true;  // its one answer
       }},
  };
  for (const auto& c : cases) {
    for (bool signalledBefore : {false, true}) {
      SCOPED_TRACE(std::string(c.dialog) + (signalledBefore ? " opened after the signal" : " open at the signal"));
      CloseSignals closeSignals;
      int received = 0;
      QObject::connect(&closeSignals, &CloseSignals::Received, [&](int signal) { received = signal; });
      const auto sendToThisThread = [self = pthread_self()] { pthread_kill(self, SIGTERM); };
      if (signalledBefore) {
        sendToThisThread();
        const QDeadlineTimer deadline(10000);
        while (!closeSignals.Requested() && !deadline.hasExpired())
          QApplication::processEvents(QEventLoop::AllEvents, 100);
        ASSERT_TRUE(closeSignals.Requested()) << "waited 10 s for the signal to be read";
      } else {
        QTimer::singleShot(100, sendToThisThread);
      }
      // Whatever happens, no dialog stays open past ten seconds.
      bool outlived = false;
      QTimer bound;
      bound.setSingleShot(true);
      QObject::connect(&bound, &QTimer::timeout, [&] {
        outlived = true;
        if (auto* modal = QApplication::activeModalWidget()) modal->close();
      });
      bound.start(10000);
      EXPECT_TRUE(c.open());
      EXPECT_FALSE(outlived) << "the dialog stayed open";
      EXPECT_EQ(received, SIGTERM);
    }
  }
}

}  // namespace
}  // namespace avgcost::test
