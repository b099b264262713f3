/*
 * Builds the bilingual advice line about a small page cache from three figures, or an empty string
 * when there is nothing to advise.
 */
#include "engine/server_cache_note.h"

namespace avgcost {

std::string ServerCacheNote(const ServerCache& cache) {
  // An unknown (zero) count gives no line. With 8192 file pages, 2048 cached pages give none, 2047
  // do.
  if (cache.cachePages == 0 || cache.filePages == 0 || cache.cachePages * 4 >= cache.filePages) return {};
  // Bytes shifted to whole MiB, rounded down: 2048 pages of 8192 bytes give 16.
  auto mib = [&](std::uint64_t pages) { return std::to_string((pages * cache.pageSize) >> 20); };
  const std::string file = std::to_string(cache.filePages);
  return "伺服器給此資料庫的頁面快取遠小於資料庫檔案，重置會慢上數倍；請管理員以 gfix -buffers 調大此資料庫的快取，"
         "或調大伺服器的 DefaultDbCachePages "
         "(the server's page cache for this database is far below its file, which makes the run several times as "
         "long; an administrator raises the database's cache with gfix -buffers, or the server's "
         "DefaultDbCachePages): " +
         std::to_string(cache.cachePages) + " of " + file + " pages, " + mib(cache.cachePages) + " of " +
         mib(cache.filePages) + " MiB; gfix -buffers " + file + " DATABASE, or DefaultDbCachePages = " + file +
         " in firebird.conf";
}

}  // namespace avgcost
