/*
 * Holds an INI file as a list of lines, answers lookups from it, changes single values and writes
 * the lines back, comments and unknown lines included. Parse splits each line into text and line
 * end, and Classify marks it as section, key or other. Lookups and Set work from those marks, so a
 * line whose text changes must keep a valid `valueAt` or be classified again. Save goes through a
 * temporary file and a rename, and falls back to SaveInPlace where the folder refuses that file.
 */
#include "settings/ini_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <stdexcept>
#include <utility>

#include "settings/text.h"
#include "settings/unique_fd.h"

namespace avgcost {
namespace {

constexpr std::string_view kUtf8Bom = "\xEF\xBB\xBF";

bool SameName(std::string_view a, std::string_view b) { return EqualsNoCase(a, b); }

bool HasLineBreak(std::string_view s) { return s.find_first_of("\r\n") != std::string_view::npos; }

[[noreturn]] void ThrowFileError(const std::string& what, const std::filesystem::path& path, int err) {
  throw std::runtime_error(what + " " + path.string() + ": " + std::strerror(err));
}

}  // namespace

// Derives kind, name and value offset from `line.text` alone, clearing old marks first so that it
// can be run again on a changed line. For "a = 1" the name is "a" and `valueAt` is 3, just past
// the '='; blanks around the value stay in the text.
void IniFile::Classify(Line& line, bool firstLine) {
  line.kind = Kind::kOther;
  line.name.clear();
  line.valueAt = 0;

  std::string_view text = line.text;
  std::size_t base = 0;
  // The mark is only stepped over, not removed, so Serialize writes it back. Without this step a
  // first line "[A]" behind a mark would not be seen as a section.
  if (firstLine && text.starts_with(kUtf8Bom)) base = kUtf8Bom.size();

  const auto start = text.find_first_not_of(kIniBlanks, base);
  if (start == std::string_view::npos) return;
  const char lead = text[start];
  if (lead == ';' || lead == '#') return;

  if (lead == '[') {
    // The last ']' closes the name: a Big5 character's second byte can be ']'.
    const auto close = text.rfind(']');
    // Text after the closing bracket is ignored for the name. A '[' line without a ']' falls
    // through to the key test, so "[a=1" counts as a key named "[a".
    if (close != std::string_view::npos && close > start) {
      line.kind = Kind::kSection;
      line.name = TrimmedView(text.substr(start + 1, close - start - 1), kIniBlanks);
      return;
    }
  }

  // The first '=' divides the line: "a=b=c" is key "a" with value "b=c".
  const auto eq = text.find('=', start);
  if (eq == std::string_view::npos) return;
  const std::string_view key = TrimmedView(text.substr(start, eq - start), kIniBlanks);
  if (key.empty()) return;
  line.kind = Kind::kKey;
  line.name = key;
  line.valueAt = eq + 1;
}

// Joining every text and line end again gives the input bytes exactly. "a=1\r\nb=2" becomes "a=1"
// with "\r\n" and "b=2" with an empty line end, which marks a file that does not end in a line
// break.
IniFile IniFile::Parse(std::string_view bytes) {
  IniFile ini;
  std::size_t pos = 0;
  while (pos < bytes.size()) {
    Line line;
    const auto nl = bytes.find('\n', pos);
    if (nl == std::string_view::npos) {
      line.text = bytes.substr(pos);
      pos = bytes.size();
    } else {
      std::size_t end = nl;
      // The test against `pos` keeps an empty line from looking at a byte before its own start.
      if (end > pos && bytes[end - 1] == '\r') --end;
      line.text = bytes.substr(pos, end - pos);
      line.eol = nl > end ? "\r\n" : "\n";
      pos = nl + 1;
    }
    Classify(line, ini.lines_.empty());
    ini.lines_.push_back(std::move(line));
  }
  return ini;
}

// A file that does not exist gives an empty IniFile, so a caller can Set values and Save to create
// it. Any other failure throws.
IniFile IniFile::Load(const std::filesystem::path& path) {
  UniqueFd fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
  if (fd.get() < 0) {
    if (errno == ENOENT) return IniFile();
    ThrowFileError("cannot open", path, errno);
  }
  std::string bytes;
  char buffer[65536];
  for (;;) {
    const ssize_t n = ::read(fd.get(), buffer, sizeof buffer);
    if (n < 0) {
      if (errno == EINTR) continue;
      ThrowFileError("cannot read", path, errno);
    }
    if (n == 0) break;
    bytes.append(buffer, static_cast<std::size_t>(n));
  }
  return Parse(bytes);
}

// Finds the first match in file order. Sections repeated under one name are searched as if they
// were one, and keys ahead of the first header belong to no section and are not found.
std::optional<std::size_t> IniFile::FindKey(std::string_view section, std::string_view key) const {
  bool inSection = false;
  for (std::size_t i = 0; i < lines_.size(); ++i) {
    const Line& line = lines_[i];
    if (line.kind == Kind::kSection)
      inSection = SameName(line.name, section);
    else if (inSection && line.kind == Kind::kKey && SameName(line.name, key))
      return i;
  }
  return std::nullopt;
}

bool IniFile::HasSection(std::string_view section) const {
  for (const Line& line : lines_)
    if (line.kind == Kind::kSection && SameName(line.name, section)) return true;
  return false;
}

std::optional<std::string> IniFile::Get(std::string_view section, std::string_view key) const {
  const auto i = FindKey(section, key);
  if (!i) return std::nullopt;
  const Line& line = lines_[*i];
  return std::string(TrimmedView(std::string_view(line.text).substr(line.valueAt), kIniBlanks));
}

// Collects the key's values from the whole file in file order, whatever the section, duplicates
// and keys ahead of any header included.
std::vector<std::string> IniFile::Values(std::string_view key) const {
  std::vector<std::string> values;
  for (const Line& line : lines_)
    if (line.kind == Kind::kKey && SameName(line.name, key))
      values.emplace_back(TrimmedView(std::string_view(line.text).substr(line.valueAt), kIniBlanks));
  return values;
}

// Unlike Get, keeps the blanks around the value and drops only carriage returns at its end, which
// Parse leaves in the text when a line ends in "\r\r\n" or the last line ends in a bare "\r".
std::optional<std::string> IniFile::GetRaw(std::string_view section, std::string_view key) const {
  const auto i = FindKey(section, key);
  if (!i) return std::nullopt;
  const Line& line = lines_[*i];
  std::string_view value = std::string_view(line.text).substr(line.valueAt);
  while (!value.empty() && value.back() == '\r') value.remove_suffix(1);
  return std::string(value);
}

// The first line end found speaks for the whole file, so added lines follow it even where the file
// mixes both kinds.
std::string IniFile::LineEnd() const {
  for (const Line& line : lines_)
    if (!line.eol.empty()) return line.eol;
  return "\r\n";  // the suite's other programs are Windows programs
}

// Gives the last line a line end before something is added after it.
void IniFile::TerminateLast() {
  // The list must not be empty here; Set calls this only once it has a line to add after.
  Line& last = lines_.back();
  if (!last.eol.empty()) return;
  last.eol = LineEnd();
  if (last.eol == "\r\n" && !last.text.empty() && last.text.back() == '\r') {
    // Keep the bytes as Parse would have split them.
    last.text.pop_back();
    // For "a=1\r\nb=2\r" the last text is "b=2\r"; adding "\r\n" as it stands would give two
    // carriage returns. The text has become shorter, so its marks are made anew, with the byte
    // order mark considered only if this is also the first line.
    Classify(last, lines_.size() == 1);
  }
}

// Names that would not read back as given are refused: a key holding '=' would be cut there, and
// one starting with ';' would turn into a comment. The checks come before any change, so a refusal
// leaves the lines as they were.
void IniFile::Set(std::string_view section, std::string_view key, std::string_view value) {
  if (HasLineBreak(section) || TrimmedView(section, kIniBlanks) != section)
    throw std::invalid_argument("INI section name cannot be written as given");
  if (key.empty() || HasLineBreak(key) || TrimmedView(key, kIniBlanks) != key ||
      key.find('=') != std::string_view::npos || key.front() == ';' || key.front() == '#' || key.front() == '[')
    throw std::invalid_argument("INI key name cannot be written as given");
  if (HasLineBreak(value)) throw std::invalid_argument("INI value cannot hold a line break");

  if (const auto i = FindKey(section, key)) {
    // Replaces all that follows the '=', blanks included: "a = 1" set to "2" becomes "a =2".
    // `valueAt` stays right because nothing before it moves.
    Line& line = lines_[*i];
    line.text.replace(line.valueAt, std::string::npos, value);
    return;
  }

  Line entry;
  entry.text = std::string(key) + "=" + std::string(value);
  // Marks the new line so that a later Get or Set finds it without parsing the file again.
  Classify(entry, false);

  // After the last key line of the first matching section, or its header.
  std::optional<std::size_t> after;
  bool inSection = false;
  for (std::size_t i = 0; i < lines_.size(); ++i) {
    const Line& line = lines_[i];
    if (line.kind == Kind::kSection) {
      if (after) break;
      inSection = SameName(line.name, section);
      if (inSection) after = i;
    } else if (inSection && line.kind == Kind::kKey) {
      after = i;
    }
  }

  // A file without a final line end stays without one.
  const bool keepUnterminated = !lines_.empty() && lines_.back().eol.empty();

  if (after) {
    const bool atEnd = *after + 1 == lines_.size();
    // "[A]\nx=1" with y set to 2 becomes "[A]\nx=1\ny=2": the old last line gains a line end and
    // the new one goes without.
    entry.eol = (atEnd && keepUnterminated) ? "" : LineEnd();
    if (atEnd) TerminateLast();
    lines_.insert(lines_.begin() + static_cast<std::ptrdiff_t>(*after + 1), std::move(entry));
    return;
  }

  // No section of that name exists, so header and key go to the end of the file. An empty file
  // becomes "[A]\r\nx=1\r\n".
  Line header;
  header.text.append("[").append(section).append("]");
  Classify(header, false);
  if (!lines_.empty()) TerminateLast();
  header.eol = LineEnd();
  entry.eol = keepUnterminated ? "" : LineEnd();
  lines_.push_back(std::move(header));
  lines_.push_back(std::move(entry));
}

std::string IniFile::Serialize() const {
  std::size_t size = 0;
  for (const Line& line : lines_) size += line.text.size() + line.eol.size();
  std::string out;
  out.reserve(size);
  for (const Line& line : lines_) {
    out += line.text;
    out += line.eol;
  }
  return out;
}

// Rewrites the file's own bytes: not atomic, so only when the folder
// refuses the temporary file. Overwriting before truncating keeps the time
// a reader could see a short file as small as it can be.
void IniFile::SaveInPlace(const std::filesystem::path& target, const std::filesystem::path& path) const {
  // Opened without O_TRUNC, so the old content stays until it is overwritten, and without O_CREAT,
  // so the file must exist. `target` is the file written; `path` is only named in messages.
  UniqueFd fd(::open(target.c_str(), O_WRONLY | O_CLOEXEC));
  if (fd.get() < 0) ThrowFileError("cannot write", path, errno);
  const std::string bytes = Serialize();
  std::size_t done = 0;
  while (done < bytes.size()) {
    // A short write goes on at offset `done`, the count of bytes already written.
    const ssize_t n = ::pwrite(fd.get(), bytes.data() + done, bytes.size() - done, static_cast<off_t>(done));
    if (n < 0) {
      if (errno == EINTR) continue;
      ThrowFileError("cannot write", path, errno);
    }
    done += static_cast<std::size_t>(n);
  }
  // Cuts off what is left of a longer old file: 80 new bytes over 100 old ones leave a tail of 20
  // to remove.
  if (::ftruncate(fd.get(), static_cast<off_t>(bytes.size())) != 0 || ::fsync(fd.get()) != 0)
    ThrowFileError("cannot write", path, errno);
  // Closed by hand because close can still report a write error, which would otherwise go
  // unnoticed.
  if (::close(fd.release()) != 0) ThrowFileError("cannot write", path, errno);
}

void IniFile::Save(const std::filesystem::path& path) const {
  namespace fs = std::filesystem;
  fs::path target = path;
  std::error_code ec;
  // A rename onto a symbolic link would replace the link itself, so the file it leads to becomes
  // the target.
  if (fs::is_symlink(path, ec)) {
    const fs::path resolved = fs::weakly_canonical(path, ec);
    if (!ec) target = resolved;
  }

  struct stat original {};
  const bool exists = ::stat(target.c_str(), &original) == 0;
  if (!exists && errno != ENOENT) ThrowFileError("cannot write", path, errno);
  // A rename would put a regular file in the place of a device or FIFO, so anything else than a
  // regular file is refused.
  if (exists && !S_ISREG(original.st_mode)) ThrowFileError("cannot write", path, EINVAL);

  // The temporary file lies in the same folder so that rename stays atomic.
  static std::atomic<unsigned> counter{0};
  const fs::path folder = target.has_parent_path() ? target.parent_path() : fs::path(".");
  fs::path temp;
  int raw = -1;
  // The process id keeps programs apart and the counter keeps saves within one program apart, as
  // in ".Bill.ini.tmp123-0". O_EXCL refuses a name already there, and only that refusal leads to
  // another try.
  for (int attempt = 0; attempt < 100 && raw < 0; ++attempt) {
    std::string name = ".";
    name.append(target.filename().string()).append(".tmp").append(std::to_string(::getpid()));
    name.append("-").append(std::to_string(counter++));
    temp = folder / name;
    // 0666 lets the umask decide, as for any new file.
    raw = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (raw < 0 && errno != EEXIST) {
      // A folder the operator may not write (Bill.ini beside a program
      // installed by an administrator) can still hold a file they may.
      if (exists && (errno == EACCES || errno == EPERM || errno == EROFS)) return SaveInPlace(target, path);
      ThrowFileError("cannot write", path, errno);
    }
  }
  if (raw < 0) ThrowFileError("cannot write", path, EEXIST);
  UniqueFd fd(raw);

  // Takes the error as a value, because close and unlink may change errno before the message is
  // made. The target has not been touched at this point.
  auto fail = [&](int err) {
    ::close(fd.release());
    ::unlink(temp.c_str());
    ThrowFileError("cannot write", path, err);
  };

  if (exists) {
    // Owner first, then the mode, because changing the owner can clear
    // set-id bits. Only root may give the file away; a refusal is fine.
    [[maybe_unused]] const int owned = ::fchown(fd.get(), original.st_uid, original.st_gid);
    // The new file replaces the old one, so it must carry the old permissions: a file of mode 0640
    // stays 0640 whatever the umask gave the temporary one.
    if (::fchmod(fd.get(), original.st_mode & 07777) != 0) fail(errno);
  }

  const std::string bytes = Serialize();
  std::size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t n = ::write(fd.get(), bytes.data() + done, bytes.size() - done);
    if (n < 0) {
      if (errno == EINTR) continue;
      fail(errno);
    }
    done += static_cast<std::size_t>(n);
  }
  // The data must reach the disk before the rename, or a crash could leave the target's name on an
  // incomplete file.
  if (::fsync(fd.get()) != 0) fail(errno);
  if (::close(fd.release()) != 0) {
    // The descriptor is already given up, so `fail`, which would close it again, cannot be used
    // here.
    const int err = errno;
    ::unlink(temp.c_str());
    ThrowFileError("cannot write", path, err);
  }
  // Replaces the target in one step: a reader opening it finds either the whole old file or the
  // whole new one.
  if (::rename(temp.c_str(), target.c_str()) != 0) {
    const int err = errno;
    ::unlink(temp.c_str());
    ThrowFileError("cannot write", path, err);
  }

  // Make the rename itself durable; a failure here loses nothing already written.
  UniqueFd dir(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (dir.get() >= 0) ::fsync(dir.get());
}

}  // namespace avgcost
