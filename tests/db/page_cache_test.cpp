// The page cache asked for when a database file opens embedded.
#include "db/page_cache.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "db/statement_runner.h"
#include "support/test_database.h"

namespace avgcost {
namespace {

std::uint32_t PagesInUse(Connection& connection) {
  StatementRunner runner(connection);
  runner.Query({"SELECT MON$PAGE_BUFFERS FROM MON$DATABASE"});
  return static_cast<std::uint32_t>(runner.FieldValue("MON$PAGE_BUFFERS"));
}

TEST(PageCacheTest, TheEngineUsesTheCacheAskedFor) {
  test::TestDatabase db;
  db.Disconnect();
  {
    Connection sized(test::EmbeddedSettings(db.Path()));
    EXPECT_EQ(PagesInUse(sized), sized.PageCacheAsked().pages);
    EXPECT_EQ(sized.PageCacheAsked().pages, kDefaultCachePages);  // a small file
    EXPECT_EQ(sized.PageCacheAsked().pageSize, 8192u);
  }
  ConnectionSettings settings = test::EmbeddedSettings(db.Path());
  settings.pageCache = 3000;
  Connection configured(settings);
  EXPECT_EQ(PagesInUse(configured), 3000u);
}

// Sized from the file and its header, within bounds; nothing for a server
// or a file that is no database.
TEST(PageCacheTest, SizedFromTheFile) {
  test::TempDir dir;
  auto file = [&](const std::string& name, std::uint16_t pageSize, std::uintmax_t bytes) {
    const std::string path = (dir.Path() / name).string();
    std::ofstream out(path, std::ios::binary);
    char header[18] = {1};
    header[16] = static_cast<char>(pageSize & 0xff);
    header[17] = static_cast<char>(pageSize >> 8);
    out.write(header, sizeof header);
    out.close();
    std::filesystem::resize_file(path, bytes);
    return path;
  };
  const struct {
    std::string database;
    std::uint32_t configured, pages;
  } cases[] = {
      {file("small.fdb", 8192, 1 << 20), 0, kDefaultCachePages},
      {file("mid.fdb", 8192, 20'000 * 8192ull), 0, 25'000},  // a quarter more than the file
      {file("mid4k.fdb", 4096, 20'000 * 4096ull), 0, 25'000},
      {file("huge.fdb", 16384, 1ull << 40), 0, kFileSystemCacheThreshold - 1},  // more than the memory holds
      {file("set.fdb", 8192, 8ull << 30), 1234, 1234},
      {file("notadb.fdb", 0, 1 << 20), 0, 0},
      {"localhost:/srv/pos.fdb", 0, 0},
      {(dir.Path() / "missing.fdb").string(), 0, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.database);
    EXPECT_EQ(ChoosePageCache(c.database, c.configured).pages, c.pages);
  }
}

// Within a quarter of the machine's memory the whole file and a quarter
// more, past the engine's file system cache threshold if need be; a cache
// that cannot hold the file stays below the threshold.
TEST(PageCacheTest, SizedFromTheMachinesMemory) {
  constexpr std::uint64_t GiB = 1ull << 30, page = 8192;
  const struct {
    std::uint64_t file, memory;
    std::uint32_t pages;
  } cases[] = {
      {100'000 * page, 16 * GiB, 125'000},              // 1 GiB of cache, above the threshold: the whole file
      {60'000 * page, 16 * GiB, 75'000},                // crosses the threshold with the quarter more
      {100'000 * page, 2 * GiB, 65'535},                // 512 MiB cannot hold it: below the threshold
      {100'000 * page, 1 * GiB, 32'768},                // a quarter of the memory
      {1'000 * page, 64ull << 20, kDefaultCachePages},  // never below the engine's default
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.file / page);
    EXPECT_EQ(PageCacheFor(c.file, page, c.memory), c.pages);
  }
}

}  // namespace
}  // namespace avgcost
