// The window as a program of its own under SIGTERM, SIGINT and SIGHUP: during
// a run the signal stops the run and the window closes once the closing
// block is done; idle, it closes as by its close button. The database client
// library never sees the signal.
#include <gtest/gtest.h>
#include <signal.h>

#include <QDate>
#include <QProcess>
#include <QProcessEnvironment>
#include <QThread>
#include <fstream>
#include <memory>
#include <string>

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

  void StartWindow(bool runAtStart) {
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("QT_QPA_PLATFORM", "offscreen");
    environment.insert("AVGCOST_SUITE_DIR", QString::fromStdString(folder_.Path().string()));
    environment.insert("AVGCOST_DATABASE", QString::fromStdString(db_.Path()));
    environment.insert("QT_LOGGING_RULES", "avgcost.log.info=true");
    environment.insert("QT_FORCE_STDERR_LOGGING", "1");
    environment.insert("LANG", "C.UTF-8");
    if (runAtStart) environment.insert("AVGCOST_RUN_AT_START", "1");
    window_.setProcessEnvironment(environment);
    window_.setProcessChannelMode(QProcess::MergedChannels);
    window_.start(QStringLiteral(AVGCOST_WINDOW_EXE), {});
    ASSERT_TRUE(window_.waitForStarted());
  }

  // Reads the window's output until it holds `text`, or the window's run
  // or the window itself ends.
  bool WaitForOutput(const QString& text) {
    while (!output_.contains(text)) {
      if (output_.contains(QStringLiteral("STEP6..ok"))) return false;
      if (window_.state() != QProcess::Running && window_.bytesAvailable() == 0) return false;
      window_.waitForReadyRead(1000);
      output_ += QString::fromUtf8(window_.readAll());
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
      {SIGTERM, true}, {SIGINT, true}, {SIGHUP, false}, {SIGTERM, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(strsignal(c.signal)) + (c.duringARun ? " during a run" : " idle"));
    std::filesystem::remove(folder_.Path() / "Bill.ini");
    output_.clear();
    StartWindow(c.duringARun);
    if (c.duringARun) {
      ASSERT_TRUE(WaitForOutput(QStringLiteral("重置OK..6"))) << output_.toStdString();
    } else {
      while (!CloseSignalsBlocked(window_.processId())) QThread::yieldCurrentThread();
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

}  // namespace
}  // namespace avgcost::test
