/*
 * Opens a path, checks through the open descriptor that it is a regular file within the limit,
 * then reads it to its end. Failures of these calls come back as a `problem` in the result, not as
 * an exception, and without any bytes read so far.
 */
#include "settings/bounded_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "settings/unique_fd.h"

namespace avgcost {
namespace {

BoundedFile Failed(BoundedFile::Problem problem, int error = 0, unsigned long long size = 0) {
  BoundedFile result;
  result.problem = problem;
  result.error = error;
  result.size = size;
  return result;
}

}  // namespace

BoundedFile ReadBoundedFile(const std::filesystem::path& file, std::size_t maxBytes) {
  // Non-blocking, so that opening a FIFO returns at once; fstat then refuses it.
  const UniqueFd fd(::open(file.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK));
  if (fd.get() < 0)
    return Failed(errno == ENOENT ? BoundedFile::Problem::kMissing : BoundedFile::Problem::kCannotOpen, errno);

  struct stat st {};
  if (::fstat(fd.get(), &st) != 0) return Failed(BoundedFile::Problem::kCannotRead, errno);
  if (!S_ISREG(st.st_mode)) return Failed(BoundedFile::Problem::kNotRegular);
  const auto size = static_cast<unsigned long long>(st.st_size);
  if (size > maxBytes) return Failed(BoundedFile::Problem::kTooLarge, 0, size);

  // Read past the limit so that a file growing meanwhile is still refused.
  BoundedFile result;
  char buffer[65536];
  // A file of exactly `maxBytes` is accepted: with a limit of 10 and 10 bytes read, the loop runs
  // once more and gets 0. A growing file overshoots the limit by at most one buffer.
  while (result.bytes.size() <= maxBytes) {
    const ssize_t n = ::read(fd.get(), buffer, sizeof buffer);
    if (n < 0) {
      if (errno == EINTR) continue;
      return Failed(BoundedFile::Problem::kCannotRead, errno);
    }
    if (n == 0) break;
    result.bytes.append(buffer, static_cast<std::size_t>(n));
  }
  if (result.bytes.size() > maxBytes) return Failed(BoundedFile::Problem::kTooLarge, 0, result.bytes.size());
  return result;
}

}  // namespace avgcost
