#pragma once
// The page cache the engine is asked for when the tool opens a database
// file embedded. Firebird's default (2,048 pages) is far smaller than a
// store's database: once a run's pages no longer fit, every dirty page is
// written out again for each product that touches it.
#include <cstdint>
#include <string>

namespace avgcost {

struct PageCacheChoice {
  std::uint32_t pages = 0;  // 0: ask for nothing, the engine's rules apply
  std::uint32_t pageSize = 0;
};

// The cache for an embedded `database`: see PageCacheFor, with the file's
// size and page size and the machine's memory; `configured` pages (the
// connection's PageCache setting or the batch option), when not 0,
// instead. A server database, or a file whose header cannot be read, gets
// nothing.
PageCacheChoice ChoosePageCache(const std::string& database, std::uint32_t configured);

// The file's pages with a quarter more for what the run adds, at least the
// engine's default, and at most a quarter of `memoryBytes`. From
// kFileSystemCacheThreshold pages on the engine stops going through the
// operating system's file cache, so a cache that cannot hold the whole
// file stays below the threshold and keeps that cache behind it.
std::uint32_t PageCacheFor(std::uint64_t fileBytes, std::uint32_t pageSize, std::uint64_t memoryBytes);

inline constexpr std::uint32_t kDefaultCachePages = 2048;
// Firebird's FileSystemCacheThreshold (firebird.conf), in pages.
inline constexpr std::uint32_t kFileSystemCacheThreshold = 65536;

}  // namespace avgcost
