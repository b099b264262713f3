#pragma once
// A program started for a test, with its standard output and error read
// through pipes. Every wait has a limit: past it the wait throws an error
// that says what it waited for and what the program had written, and the
// program is stopped.
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <stdexcept>
#include <string>
#include <vector>

namespace avgcost::test {

class ChildProcess {
 public:
  // Long enough for a sanitized run of tens of thousands of products, short
  // of CTest's time-out, so a stuck program is reported by the test itself.
  static constexpr std::chrono::seconds kLimit{240};

  explicit ChildProcess(const std::vector<std::string>& argv) : name_(argv.at(0)) {
    int out[2], err[2];
    if (pipe(out) != 0 || pipe(err) != 0) throw std::runtime_error("pipe");
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, out[1], 1);
    posix_spawn_file_actions_adddup2(&actions, err[1], 2);
    posix_spawn_file_actions_addclose(&actions, out[0]);
    posix_spawn_file_actions_addclose(&actions, err[0]);
    std::vector<char*> args;
    args.reserve(argv.size() + 1);
    for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    if (posix_spawn(&pid_, args[0], &actions, nullptr, args.data(), environ) != 0)
      throw std::runtime_error("cannot start " + argv[0]);
    posix_spawn_file_actions_destroy(&actions);
    close(out[1]);
    close(err[1]);
    out_ = out[0];
    err_ = err[0];
  }
  ~ChildProcess() { Stop(); }
  ChildProcess(const ChildProcess&) = delete;
  ChildProcess& operator=(const ChildProcess&) = delete;

  // Reads standard output until it holds `lines` lines (or ends).
  const std::string& ReadLines(std::size_t lines, std::chrono::seconds limit = kLimit) {
    const auto deadline = Clock::now() + limit;
    while (static_cast<std::size_t>(std::count(out.begin(), out.end(), '\n')) < lines && out_ >= 0) {
      if (!ReadSome(deadline)) Fail("waited " + Seconds(limit) + " for " + std::to_string(lines) + " lines of output");
    }
    return out;
  }
  void Signal(int signal) { kill(pid_, signal); }
  // Whether it has not ended yet.
  bool Running() {
    if (!reaped_ && waitpid(pid_, &reapedStatus_, WNOHANG) == pid_) reaped_ = true;
    return !reaped_;
  }
  // Closes our end of its standard output, as `| head` does when done.
  void CloseOutput() { CloseFd(out_); }
  // Reads both streams to their end and returns the exit status (or 128 +
  // the signal that ended it).
  int Wait(std::chrono::seconds limit = kLimit) {
    const auto deadline = Clock::now() + limit;
    while (out_ >= 0 || err_ >= 0) {
      if (!ReadSome(deadline)) Fail("waited " + Seconds(limit) + " for it to end");
    }
    int status = reapedStatus_;
    while (!reaped_ && waitpid(pid_, &status, WNOHANG) == 0) {
      if (Clock::now() >= deadline) Fail("waited " + Seconds(limit) + " for it to end after closing its output");
      usleep(10000);
    }
    pid_ = -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  }

  std::string out, err;

 private:
  bool reaped_ = false;  // ended, and its status taken by Running()
  int reapedStatus_ = 0;

  using Clock = std::chrono::steady_clock;

  static std::string Seconds(std::chrono::seconds s) { return std::to_string(s.count()) + " s"; }

  // Waits for either stream to have something (or end) until `deadline`;
  // false when the deadline came first.
  bool ReadSome(Clock::time_point deadline) {
    pollfd fds[2] = {{out_, POLLIN, 0}, {err_, POLLIN, 0}};
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
    if (left <= 0) return false;
    const int ready = poll(fds, 2, static_cast<int>(std::min<long long>(left, 1000)));
    if (ready < 0 && errno != EINTR) throw std::runtime_error("poll");
    if (ready <= 0) return Clock::now() < deadline;
    if (fds[0].revents) ReadInto(out_, out);
    if (fds[1].revents) ReadInto(err_, err);
    return true;
  }

  static void ReadInto(int& fd, std::string& into) {
    char buffer[4096];
    const ssize_t n = read(fd, buffer, sizeof buffer);
    if (n > 0)
      into.append(buffer, static_cast<std::size_t>(n));
    else
      CloseFd(fd);
  }

  static void CloseFd(int& fd) {
    if (fd >= 0) close(fd);
    fd = -1;
  }

  [[noreturn]] void Fail(const std::string& what) {
    Stop();
    throw std::runtime_error(name_ + ": " + what + "; it wrote:\n" + out + "\nand on standard error:\n" + err);
  }

  void Stop() {
    CloseFd(out_);  // our ends close first, so it never waits to write
    CloseFd(err_);
    if (pid_ <= 0 || reaped_) return;
    // A stop first: an engine stopped this way lets go of its lock files
    // in order; SIGKILL only when it does not end.
    kill(pid_, SIGTERM);
    for (int i = 0; i < 100 && waitpid(pid_, nullptr, WNOHANG) == 0; ++i) usleep(50000);
    if (waitpid(pid_, nullptr, WNOHANG) == 0) {
      kill(pid_, SIGKILL);
      waitpid(pid_, nullptr, 0);
    }
    pid_ = -1;
  }

  std::string name_;
  pid_t pid_ = -1;
  int out_ = -1, err_ = -1;
};

}  // namespace avgcost::test
