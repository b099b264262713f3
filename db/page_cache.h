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

// The cache for an embedded `database`: the file's pages with a quarter
// more for what the run adds, at least the engine's default and at most
// kMaxPageCacheBytes; `configured` pages (the connection's PageCache
// setting or the batch option), when not 0, instead. A server database, or
// a file whose header cannot be read, gets nothing.
PageCacheChoice ChoosePageCache(const std::string& database, std::uint32_t configured);

inline constexpr std::uint64_t kMaxPageCacheBytes = 256ull << 20;
inline constexpr std::uint32_t kDefaultCachePages = 2048;

}  // namespace avgcost
