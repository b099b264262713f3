#pragma once
// A server keeps the page cache it was set up with. One far below the
// database file makes a run several times as long as it need be (4,000
// products: 4.4 times the embedded run, against 1.4 with the cache set to
// the file): the run says so, with what an administrator changes.
#include <cstdint>
#include <string>

namespace avgcost {

struct ServerCache {
  std::uint64_t cachePages = 0;  // MON$PAGE_BUFFERS
  std::uint64_t filePages = 0;   // MON$PAGES
  std::uint32_t pageSize = 0;
};

// The information line when the cache holds less than a quarter of the
// file; empty otherwise.
std::string ServerCacheNote(const ServerCache& cache);

}  // namespace avgcost
