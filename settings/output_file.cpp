#include "settings/output_file.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <climits>
#include <cstring>
#include <system_error>

namespace avgcost {
namespace {

// Enough of a file to tell text from a database: a Firebird database's
// first page alone holds thousands of zero bytes.
constexpr std::size_t kSniffBytes = 64 * 1024;

std::string Quoted(const std::filesystem::path& file) { return "'" + file.string() + "'"; }

std::string KindOf(mode_t mode) {
  if (S_ISLNK(mode)) return "a symbolic link; name the file itself";
  if (S_ISDIR(mode)) return "a folder";
  if (S_ISFIFO(mode)) return "a FIFO";
  if (S_ISCHR(mode) || S_ISBLK(mode)) return "a device";
  if (S_ISSOCK(mode)) return "a socket";
  return "not a regular file";
}

std::filesystem::path Absolute(const std::filesystem::path& file) {
  std::error_code ec;
  const auto absolute = std::filesystem::absolute(file, ec);
  return (ec ? file : absolute).lexically_normal();
}

// `file` (lstat `st`, or none when missing) is one of `kept`: the same
// inode, or, for a kept file this user cannot look at (a server's), the
// same absolute path.
bool IsKept(const std::filesystem::path& file, const struct stat* st, const KeptFiles& kept) {
  for (const auto& k : kept) {
    struct stat ks {};
    if (::stat(k.c_str(), &ks) == 0) {
      if (st && st->st_dev == ks.st_dev && st->st_ino == ks.st_ino) return true;
    } else if (Absolute(file) == Absolute(k)) {
      return true;
    }
  }
  return false;
}

bool HoldsBinaryData(const std::filesystem::path& file) {
  const UniqueFd fd(::open(file.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK));
  if (fd.get() < 0) return false;  // the write says why it cannot
  std::string head(kSniffBytes, '\0');
  std::size_t got = 0;
  while (got < head.size()) {
    const ssize_t n = ::read(fd.get(), head.data() + got, head.size() - got);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    got += static_cast<std::size_t>(n);
  }
  return std::find(head.begin(), head.begin() + static_cast<std::ptrdiff_t>(got), '\0') !=
         head.begin() + static_cast<std::ptrdiff_t>(got);
}

std::filesystem::path FolderOf(const std::filesystem::path& file) {
  const auto folder = file.parent_path();
  return folder.empty() ? std::filesystem::path(".") : folder;
}

std::string SystemError(const std::string& what, const std::filesystem::path& file, int error) {
  return "Cannot " + what + " " + Quoted(file) + ": " + std::strerror(error);
}

// A name of its own beside `file` for the new contents; none other has it.
std::filesystem::path TemporaryName(const std::filesystem::path& file) {
  static std::atomic<unsigned> counter{0};
  return FolderOf(file) /
         ("." + file.filename().string() + "." + std::to_string(::getpid()) + "." + std::to_string(counter++) + ".tmp");
}

}  // namespace

std::string OutputFileProblem(const std::filesystem::path& file, const KeptFiles& kept) {
  struct stat st {};
  if (::lstat(file.c_str(), &st) != 0) {
    if (errno != ENOENT) return SystemError("look at", file, errno);
    if (IsKept(file, nullptr, kept)) return Quoted(file) + " is the database itself";
    struct stat folder {};
    if (::stat(FolderOf(file).c_str(), &folder) != 0 || !S_ISDIR(folder.st_mode))
      return Quoted(file) + " is in a folder that does not exist";
    if (::access(FolderOf(file).c_str(), W_OK | X_OK) != 0)
      return Quoted(file) + " is in a folder this user may not write";
    return {};
  }
  if (IsKept(file, &st, kept)) return Quoted(file) + " is the database itself";
  if (!S_ISREG(st.st_mode)) return Quoted(file) + " is " + KindOf(st.st_mode);
  if (HoldsBinaryData(file))
    return Quoted(file) + " holds binary data (a database, say), not text this tool writes; name a new file";
  return {};
}

std::string ReplaceFile(const std::filesystem::path& file, std::string_view bytes, const KeptFiles& kept) {
  if (std::string problem = OutputFileProblem(file, kept); !problem.empty()) return problem;
  struct stat old {};
  const bool replacing = ::stat(file.c_str(), &old) == 0;

  std::filesystem::path temporary;
  int fd = -1;
  for (int attempt = 0; fd < 0 && attempt < 100; ++attempt) {
    temporary = TemporaryName(file);
    fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
    if (fd < 0 && errno != EEXIST) return SystemError("write a new file beside", file, errno);
  }
  if (fd < 0) return SystemError("write a new file beside", file, EEXIST);
  UniqueFd owned(fd);
  // The replacement keeps the permissions the operator gave the old file.
  if (replacing) ::fchmod(fd, old.st_mode & 07777);
  int error = WriteAll(fd, bytes);
  if (error == 0 && ::fsync(fd) != 0) error = errno;
  if (::close(owned.release()) != 0 && error == 0) error = errno;
  if (error == 0 && ::rename(temporary.c_str(), file.c_str()) != 0) error = errno;
  if (error != 0) {
    ::unlink(temporary.c_str());
    return SystemError("write", file, error);
  }
  return {};
}

UniqueFd OpenForAppend(const std::filesystem::path& file, std::string& error) {
  error = OutputFileProblem(file);
  if (!error.empty()) return UniqueFd(-1);
  // Non-blocking and not through a link, in case the name changed since.
  UniqueFd fd(::open(file.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0666));
  if (fd.get() < 0) {
    error = SystemError("open", file, errno);
    return fd;
  }
  struct stat st {};
  if (::fstat(fd.get(), &st) != 0 || !S_ISREG(st.st_mode)) {
    error = Quoted(file) + " is " + KindOf(st.st_mode);
    return UniqueFd(-1);
  }
  return fd;
}

int WriteAll(int fd, std::string_view bytes, const std::function<bool()>& stop) {
  while (!bytes.empty()) {
    if (stop) {
      // A pipe nobody reads must not keep a stop waiting.
      pollfd p{fd, POLLOUT, 0};
      if (stop()) return ECANCELED;
      if (::poll(&p, 1, 200) <= 0) continue;
    }
    // At most PIPE_BUF at once: a pipe with room for it takes it whole.
    const std::size_t chunk = stop ? std::min<std::size_t>(bytes.size(), PIPE_BUF) : bytes.size();
    const ssize_t n = ::write(fd, bytes.data(), chunk);
    if (n < 0) {
      if (errno == EINTR || errno == EAGAIN) continue;
      return errno;
    }
    bytes.remove_prefix(static_cast<std::size_t>(n));
  }
  return 0;
}

}  // namespace avgcost
