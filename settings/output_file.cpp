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
#include <optional>
#include <system_error>

#include "settings/suite_folder.h"

namespace avgcost {
namespace {

namespace fs = std::filesystem;

// More than the longest header of the tool's outputs.
constexpr std::size_t kHeadBytes = 4096;
constexpr std::string_view kUtf8ByteOrderMark = "\xEF\xBB\xBF";

std::string Quoted(const fs::path& file) { return "'" + file.string() + "'"; }

std::string KindOf(mode_t mode) {
  if (S_ISLNK(mode)) return "a symbolic link; name the file itself";
  if (S_ISDIR(mode)) return "a folder";
  if (S_ISFIFO(mode)) return "a FIFO";
  if (S_ISCHR(mode) || S_ISBLK(mode)) return "a device";
  if (S_ISSOCK(mode)) return "a socket";
  return "not a regular file";
}

fs::path Absolute(const fs::path& file) {
  std::error_code ec;
  const auto absolute = fs::absolute(file, ec);
  return (ec ? file : absolute).lexically_normal();
}

fs::path FolderOf(const fs::path& file) {
  const auto folder = file.parent_path();
  return folder.empty() ? fs::path(".") : folder;
}

// The folder's real path (links followed) and the file's name in it. The
// folder is not folded as text first: "link/.." is the link's parent.
fs::path Resolved(const fs::path& file) {
  std::error_code ec;
  const fs::path folder = fs::weakly_canonical(fs::absolute(FolderOf(file), ec), ec);
  return (ec ? Absolute(FolderOf(file)) : folder) / file.filename();
}

// Where a name leads whether or not its file exists: its folder as the
// system reaches it (links, ".." and mounts followed in their order, by
// device and inode) and its own name there. None when the folder cannot be
// looked at.
struct Place {
  dev_t device;
  ino_t inode;
  std::string name;
  bool operator==(const Place&) const = default;
};
std::optional<Place> PlaceOf(const fs::path& file) {
  struct stat folder {};
  if (::stat(FolderOf(file).c_str(), &folder) != 0) return std::nullopt;
  return Place{folder.st_dev, folder.st_ino, file.filename().string()};
}

// Two names of which at least one has no file this user can see: the same
// place, or, where a folder cannot be looked at (a server's), the same name
// by either spelling.
bool SamePlace(const fs::path& a, const fs::path& b) {
  const auto pa = PlaceOf(a), pb = PlaceOf(b);
  if (pa && pb) return *pa == *pb;
  return Absolute(a) == Absolute(b) || Resolved(a) == Resolved(b);
}

std::string SystemError(const std::string& what, const fs::path& file, int error) {
  return "Cannot " + what + " " + Quoted(file) + ": " + std::strerror(error);
}

bool SameInode(const struct stat& a, const struct stat& b) { return a.st_dev == b.st_dev && a.st_ino == b.st_ino; }

// `file` (lstat `st`, or none when missing) is one of `kept`: the same
// inode, or, for a kept file this user cannot look at (a server's), or one
// not made yet, the same place.
bool IsKept(const fs::path& file, const struct stat* st, const KeptFiles& kept) {
  for (const auto& k : kept) {
    struct stat ks {};
    if (::stat(k.c_str(), &ks) == 0) {
      if (st && SameInode(*st, ks)) return true;
    } else if (SamePlace(file, k)) {
      return true;
    }
  }
  return false;
}

// `folder` is `known` (both exist and are one folder).
bool IsFolder(const fs::path& folder, const fs::path& known) {
  struct stat a {};
  struct stat b {};
  return ::stat(folder.c_str(), &a) == 0 && ::stat(known.c_str(), &b) == 0 && SameInode(a, b);
}

// The suite's own files and the tool's records are refused by their names,
// whatever they hold and whether or not they exist yet.
std::string RecordProblem(const fs::path& file) {
  const std::string name = file.filename().string();
  const fs::path folder = FolderOf(file);
  const fs::path suite = SuiteFolder();
  if (IsFolder(folder, suite)) {
    for (const char* own : kSuiteFileNames)
      if (name == own) return Quoted(file) + " is the suite's own " + own + "; no output replaces it";
  }
  if (IsFolder(folder, suite / kLogsFolderName)) {
    if (name.starts_with(kDayLogPrefix) && name.ends_with(".log"))
      return Quoted(file) + " is one of this tool's day logs; no output replaces it";
    if (name.starts_with(kKeptReportPrefix) && (name.ends_with(".csv") || name.ends_with(".ini")))
      return Quoted(file) + " is one of this tool's kept reports; no output replaces it";
  }
  return {};
}

// The first line of `bytes`, without byte order mark or line end.
std::string FirstLine(std::string_view bytes) {
  if (bytes.starts_with(kUtf8ByteOrderMark)) bytes.remove_prefix(kUtf8ByteOrderMark.size());
  bytes = bytes.substr(0, bytes.find('\n'));
  if (bytes.ends_with('\r')) bytes.remove_suffix(1);
  return std::string(bytes);
}

// An existing regular file may be replaced when it is empty or begins
// with one of `headers`: what this tool wrote before. What cannot be read
// cannot be told apart from a database a server keeps there.
std::string ContentProblem(const fs::path& file, const OwnHeaders& headers) {
  const auto unreadable = [&](int error) {
    return "cannot read " + Quoted(file) + " to tell whether this tool wrote it (" + std::strerror(error) +
           "); an output replaces only a file this tool wrote: name a new file";
  };
  const UniqueFd fd(::open(file.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK));
  if (fd.get() < 0) return unreadable(errno);
  std::string head(kHeadBytes, '\0');
  std::size_t got = 0;
  while (got < head.size()) {
    const ssize_t n = ::read(fd.get(), head.data() + got, head.size() - got);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return unreadable(errno);
    if (n == 0) break;
    got += static_cast<std::size_t>(n);
  }
  head.resize(got);
  if (head.empty()) return {};
  // The first line, read whole.
  const std::string first = FirstLine(head);
  if (head.find('\n') != std::string::npos || got < kHeadBytes)
    for (const std::string& header : headers)
      if (first == header) return {};
  return Quoted(file) +
         " holds something this tool did not write (it does not begin with the header of its report or trace); "
         "an output replaces only a file this tool wrote or an empty one: name a new file";
}

// The rules every file the tool makes follows: not one of `kept`, not
// through a link nor onto anything but a regular file, in a folder that
// exists and may be written. `st` is the file's lstat when it exists.
std::string PlaceProblem(const fs::path& file, const KeptFiles& kept, struct stat& st, bool& exists) {
  exists = ::lstat(file.c_str(), &st) == 0;
  if (!exists && errno != ENOENT) return SystemError("look at", file, errno);
  if (IsKept(file, exists ? &st : nullptr, kept)) return Quoted(file) + " is the database itself";
  if (exists) return S_ISREG(st.st_mode) ? std::string() : Quoted(file) + " is " + KindOf(st.st_mode);
  struct stat folder {};
  if (::stat(FolderOf(file).c_str(), &folder) != 0 || !S_ISDIR(folder.st_mode))
    return Quoted(file) + " is in a folder that does not exist";
  if (::access(FolderOf(file).c_str(), W_OK | X_OK) != 0)
    return Quoted(file) + " is in a folder this user may not write";
  return {};
}

// A name of its own beside `file` for the new contents; none other has it.
fs::path TemporaryName(const fs::path& file) {
  static std::atomic<unsigned> counter{0};
  return FolderOf(file) /
         ("." + file.filename().string() + "." + std::to_string(::getpid()) + "." + std::to_string(counter++) + ".tmp");
}

// `bytes` in a new file beside `file`, flushed and closed, with `mode` when
// given; its name in `temporary`. The errno of a failure, or 0.
int WriteTemporary(const fs::path& file, std::string_view bytes, const mode_t* mode, fs::path& temporary) {
  int fd = -1;
  for (int attempt = 0; fd < 0 && attempt < 100; ++attempt) {
    temporary = TemporaryName(file);
    fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
    if (fd < 0 && errno != EEXIST) return errno;
  }
  if (fd < 0) return EEXIST;
  UniqueFd owned(fd);
  if (mode) ::fchmod(fd, *mode & 07777);
  int error = WriteAll(fd, bytes);
  if (error == 0 && ::fsync(fd) != 0) error = errno;
  if (::close(owned.release()) != 0 && error == 0) error = errno;
  if (error != 0) ::unlink(temporary.c_str());
  return error;
}

}  // namespace

std::string OutputFileProblem(const fs::path& file, const KeptFiles& kept, const OwnHeaders& headers) {
  struct stat st {};
  bool exists = false;
  if (std::string problem = PlaceProblem(file, kept, st, exists); !problem.empty()) return problem;
  if (std::string problem = RecordProblem(file); !problem.empty()) return problem;
  return exists ? ContentProblem(file, headers) : std::string();
}

std::string ReplaceFile(const fs::path& file, std::string_view bytes, const KeptFiles& kept,
                        const OwnHeaders& headers) {
  if (std::string problem = OutputFileProblem(file, kept, headers.empty() ? OwnHeaders{FirstLine(bytes)} : headers);
      !problem.empty())
    return problem;
  struct stat old {};
  const bool replacing = ::stat(file.c_str(), &old) == 0;
  fs::path temporary;
  // The replacement keeps the permissions the operator gave the old file.
  if (const int error = WriteTemporary(file, bytes, replacing ? &old.st_mode : nullptr, temporary); error != 0)
    return SystemError("write a new file beside", file, error);
  if (::rename(temporary.c_str(), file.c_str()) != 0) {
    const int error = errno;
    ::unlink(temporary.c_str());
    return SystemError("write", file, error);
  }
  return {};
}

std::string WriteNewFile(const fs::path& file, std::string_view bytes, const KeptFiles& kept) {
  struct stat st {};
  bool exists = false;
  if (std::string problem = PlaceProblem(file, kept, st, exists); !problem.empty()) return problem;
  if (exists) return SystemError("write", file, EEXIST);
  fs::path temporary;
  if (const int error = WriteTemporary(file, bytes, nullptr, temporary); error != 0)
    return SystemError("write a new file beside", file, error);
  // A link, unlike a rename, fails when the name was taken meanwhile; on a
  // file system without links the rename of a name found free must do.
  int error = ::link(temporary.c_str(), file.c_str()) == 0 ? 0 : errno;
  if ((error == EPERM || error == EOPNOTSUPP) && ::lstat(file.c_str(), &st) != 0 && errno == ENOENT)
    error = ::rename(temporary.c_str(), file.c_str()) == 0 ? 0 : errno;
  ::unlink(temporary.c_str());
  return error == 0 ? std::string() : SystemError("write", file, error);
}

bool SameOutputFile(const fs::path& a, const fs::path& b) {
  struct stat sa {};
  struct stat sb {};
  if (::stat(a.c_str(), &sa) == 0 && ::stat(b.c_str(), &sb) == 0) return SameInode(sa, sb);
  return SamePlace(a, b);
}

UniqueFd OpenForAppend(const fs::path& file, std::string& error) {
  struct stat st {};
  bool exists = false;
  error = PlaceProblem(file, {}, st, exists);
  if (!error.empty()) return UniqueFd(-1);
  // Non-blocking and not through a link, in case the name changed since.
  UniqueFd fd(::open(file.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0666));
  if (fd.get() < 0) {
    error = SystemError("open", file, errno);
    return fd;
  }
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
