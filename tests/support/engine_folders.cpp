// Compiled into every test program (an interface source of the test support
// library), so it runs before the program's first attachment.
//
// The embedded engine keeps its lock tables and mutexes in files that every
// embedded program using the same lock folder shares (/tmp/firebird by
// default): one that dies holding a mutex there, killed by a time-out for
// instance, hangs every later attachment. So each test program has lock and
// temporary folders of its own (FIREBIRD_LOCK, FIREBIRD_TMP), which the
// programs it starts inherit: a test killed halfway leaves its mutexes to
// no one else. They sit inside the test command's run folder when there is
// one (AVGCOST_ENGINE_FOLDERS, removed when the run ends, with whatever a
// killed test left), otherwise in the system's temporary folder; a program
// that ends normally removes its own.
// What this means for files that the server opens too: support/test_files.h.
#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <optional>

#include "support/temp_dir.h"

namespace avgcost::test {
namespace {

struct OwnEngineFolders {
  OwnEngineFolders() {
    const char* run = std::getenv("AVGCOST_ENGINE_FOLDERS");
    if (run && *run && std::filesystem::is_directory(run))
      folder.emplace(run);
    else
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
