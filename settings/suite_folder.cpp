/*
 * Picks one folder for the settings by testing candidates in turn and stopping at the first that
 * applies. The choice hinges on where the running binary lies: its path comes from /proc/self/exe,
 * and its folder is compared with the bin folder fixed at build time. Nothing is cached, so a call
 * made after a change to the environment can give another answer.
 */
#include "settings/suite_folder.h"

#include <pwd.h>
#include <unistd.h>

#include <cstdlib>
#include <system_error>

#ifndef AVGCOST_INSTALL_BINDIR
#define AVGCOST_INSTALL_BINDIR "/usr/local/bin"
#endif
#ifndef AVGCOST_INSTALL_SYSCONFDIR
#define AVGCOST_INSTALL_SYSCONFDIR "/usr/local/etc"
#endif

namespace avgcost {
namespace {

namespace fs = std::filesystem;

inline constexpr const char* kFolderName = "avgcost-reset";

const char* NonEmptyVariable(const char* name) {
  const char* value = std::getenv(name);
  return value && *value ? value : nullptr;
}

// The XDG base directory rule: an XDG_CONFIG_HOME that is not absolute is
// ignored, and the home folder comes from the password database when HOME
// is unset (as under some service managers).
fs::path UserConfigFolder() {
  if (const char* xdg = NonEmptyVariable("XDG_CONFIG_HOME"); xdg && fs::path(xdg).is_absolute()) return xdg;
  const char* home = NonEmptyVariable("HOME");
  if (!home) {
    if (const passwd* pw = getpwuid(getuid()); pw && pw->pw_dir && *pw->pw_dir) home = pw->pw_dir;
  }
  if (!home) return {};
  return fs::path(home) / ".config";
}

bool IsInstalledBinFolder(const fs::path& folder) {
  std::error_code ec;
  // Compares the file system objects, not the spelling, so a symlinked path matches; a missing
  // install folder counts as no match.
  return fs::equivalent(folder, AVGCOST_INSTALL_BINDIR, ec) && !ec;
}

}  // namespace

fs::path RunningExecutableFolder() {
  std::error_code ec;
  auto exe = fs::read_symlink("/proc/self/exe", ec);
  if (ec) return fs::current_path();
  return exe.parent_path();
}

fs::path SystemSuiteFolder() { return fs::path(AVGCOST_INSTALL_SYSCONFDIR) / kFolderName; }

fs::path SuiteFolder() {
  std::error_code ec;
  if (const char* named = NonEmptyVariable(kSuiteFolderVariable)) {
    // A relative name is fixed against the current directory now, so a later chdir cannot move it.
    fs::path folder = fs::absolute(named, ec);
    return ec ? fs::path(named) : folder;
  }
  const fs::path running = RunningExecutableFolder();
  if (!IsInstalledBinFolder(running)) return running;
  if (const fs::path config = UserConfigFolder(); !config.empty()) {
    const fs::path own = config / kFolderName;
    if (fs::is_directory(own, ec)) return own;
  }
  return SystemSuiteFolder();
}

}  // namespace avgcost
