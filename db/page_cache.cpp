#include "db/page_cache.h"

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

}  // namespace

PageCacheChoice ChoosePageCache(const std::string& database, std::uint32_t configured) {
  if (!IsEmbeddedDatabase(database)) return {};
  const std::uint32_t pageSize = HeaderPageSize(database);
  if (pageSize == 0) return {};
  if (configured != 0) return {configured, pageSize};
  std::error_code ec;
  const std::uint64_t bytes = std::filesystem::file_size(database, ec);
  if (ec) return {};
  const std::uint64_t wanted = bytes / pageSize + bytes / pageSize / 4;
  const std::uint64_t most = kMaxPageCacheBytes / pageSize;
  return {static_cast<std::uint32_t>(std::clamp<std::uint64_t>(wanted, kDefaultCachePages, most)), pageSize};
}

}  // namespace avgcost
