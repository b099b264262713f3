#include "db/page_cache.h"

#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>

#include "db/connection_settings.h"

namespace avgcost {
namespace {

// The page size stored in a database file's header page (the little-endian
// 16-bit word after the 16-byte page header); 0 when it cannot be read.
std::uint32_t HeaderPageSize(const std::string& file) {
  std::ifstream in(file, std::ios::binary);
  unsigned char header[18] = {};
  if (!in.read(reinterpret_cast<char*>(header), sizeof header)) return 0;
  if (header[0] != 1) return 0;  // not a header page
  const std::uint32_t size = header[16] | (header[17] << 8);
  // Firebird 3 pages are 4, 8 or 16 KiB; 32 KiB is stored as 0x8000.
  return (size >= 1024 && size <= 32768 && (size & (size - 1)) == 0) ? size : 0;
}

std::uint64_t MachineMemory() {
  const long pages = sysconf(_SC_PHYS_PAGES), size = sysconf(_SC_PAGE_SIZE);
  return pages > 0 && size > 0 ? static_cast<std::uint64_t>(pages) * static_cast<std::uint64_t>(size) : 0;
}

}  // namespace

std::uint32_t PageCacheFor(std::uint64_t fileBytes, std::uint32_t pageSize, std::uint64_t memoryBytes) {
  const std::uint64_t wanted =
      std::max<std::uint64_t>(fileBytes / pageSize + fileBytes / pageSize / 4, kDefaultCachePages);
  const std::uint64_t most = std::max<std::uint64_t>(memoryBytes / 4 / pageSize, kDefaultCachePages);
  if (wanted <= most) return static_cast<std::uint32_t>(std::min<std::uint64_t>(wanted, UINT32_MAX));
  return static_cast<std::uint32_t>(std::min<std::uint64_t>(most, kFileSystemCacheThreshold - 1));
}

PageCacheChoice ChoosePageCache(const std::string& database, std::uint32_t configured) {
  if (!IsEmbeddedDatabase(database)) return {};
  const std::uint32_t pageSize = HeaderPageSize(database);
  if (pageSize == 0) return {};
  if (configured != 0) return {configured, pageSize};
  std::error_code ec;
  const std::uint64_t bytes = std::filesystem::file_size(database, ec);
  if (ec) return {};
  return {PageCacheFor(bytes, pageSize, MachineMemory()), pageSize};
}

}  // namespace avgcost
