#pragma once
// A program started for a test, with its standard output and error read
// through pipes.
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>
#include <vector>

namespace avgcost::test {

class ChildProcess {
 public:
  explicit ChildProcess(const std::vector<std::string>& argv) {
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
  ~ChildProcess() {
    if (pid_ > 0) {
      // A stop first: a killed embedded engine may leave locks that it
      // shares with every other program on the machine held. Our ends of
      // its pipes close first, so it never waits to write.
      if (out_ >= 0) close(out_);
      close(err_);
      out_ = err_ = -1;
      kill(pid_, SIGTERM);
      for (int i = 0; i < 100 && waitpid(pid_, nullptr, WNOHANG) == 0; ++i) usleep(50000);
      if (waitpid(pid_, nullptr, WNOHANG) == 0) {
        kill(pid_, SIGKILL);
        waitpid(pid_, nullptr, 0);
      }
    }
    if (out_ >= 0) close(out_);
    if (err_ >= 0) close(err_);
  }

  // Reads standard output until it holds `lines` lines (or ends).
  const std::string& ReadLines(std::size_t lines) {
    while (static_cast<std::size_t>(std::count(out.begin(), out.end(), '\n')) < lines) {
      char buffer[4096];
      ssize_t n = read(out_, buffer, sizeof buffer);
      if (n <= 0) break;
      out.append(buffer, n);
    }
    return out;
  }
  void Signal(int signal) { kill(pid_, signal); }
  // Closes our end of its standard output, as `| head` does when done.
  void CloseOutput() {
    close(out_);
    out_ = -1;
  }
  // Reads both streams to their end and returns the exit status (or 128 +
  // the signal that ended it).
  int Wait() {
    ReadAll(out_, out);
    ReadAll(err_, err);
    int status = 0;
    waitpid(pid_, &status, 0);
    pid_ = -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  }

  std::string out, err;

 private:
  static void ReadAll(int fd, std::string& into) {
    if (fd < 0) return;
    char buffer[4096];
    for (ssize_t n; (n = read(fd, buffer, sizeof buffer)) > 0;) into.append(buffer, n);
  }

  pid_t pid_ = -1;
  int out_ = -1, err_ = -1;
};

}  // namespace avgcost::test
