#pragma once
// A small file read whole: only a regular file, and never more than a
// limit, since a FIFO would hang the program and a device or a growing file
// could feed it without end. Each caller words its own messages.
#include <cstddef>
#include <filesystem>
#include <string>

namespace avgcost {

struct BoundedFile {
  enum class Problem { kNone, kMissing, kCannotOpen, kNotRegular, kTooLarge, kCannotRead };
  Problem problem = Problem::kNone;
  int error = 0;                // errno of kMissing, kCannotOpen and kCannotRead
  unsigned long long size = 0;  // of kTooLarge: the size found
  std::string bytes;            // the whole file, when there is no problem
};

BoundedFile ReadBoundedFile(const std::filesystem::path& file, std::size_t maxBytes);

}  // namespace avgcost
