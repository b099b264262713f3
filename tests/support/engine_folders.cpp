// Compiled into every test program (an interface source of the test support
// library), so it runs before the program's first attachment.
//
// The embedded engine keeps its lock tables and mutexes in files that every
// embedded program of the machine shares (/tmp/firebird): one that dies
// holding a mutex there hangs every later attachment, the tests' too. The
// test command gives the run folders of its own (FIREBIRD_LOCK,
// FIREBIRD_TMP); a test program started without them makes its own, for
// itself and the programs it starts, and removes them when it ends.
// What this means for files that the server opens too: support/test_files.h.
#include <sys/stat.h>

#include <cstdlib>
#include <optional>

#include "support/temp_dir.h"

namespace avgcost::test {
namespace {

struct OwnEngineFolders {
  OwnEngineFolders() {
    if (const char* lock = std::getenv("FIREBIRD_LOCK"); lock && *lock) return;
    folder.emplace();
    const auto lock = folder->Path() / "lock", tmp = folder->Path() / "tmp";
    mkdir(lock.c_str(), 0700);
    mkdir(tmp.c_str(), 0700);
    setenv("FIREBIRD_LOCK", lock.c_str(), 1);
    setenv("FIREBIRD_TMP", tmp.c_str(), 1);
  }
  std::optional<TempDir> folder;
};

const OwnEngineFolders g_ownEngineFolders;

}  // namespace
}  // namespace avgcost::test
