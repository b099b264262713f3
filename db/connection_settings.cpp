#include "db/connection_settings.h"

#include <sys/stat.h>

#include <system_error>

#include "db/db_error.h"
#include "db/named_parameters.h"
#include "settings/ini_file.h"
#include "settings/suite_folder.h"

namespace avgcost {
namespace {

bool ReadBool(const std::string& text, bool fallback) {
  if (EqualsNoCase(text, "true") || text == "1" || EqualsNoCase(text, "yes")) return true;
  if (EqualsNoCase(text, "false") || text == "0" || EqualsNoCase(text, "no")) return false;
  return fallback;
}

// Like the password files of other database clients: a password may only
// live in a file that its owner alone can read.
void RefuseReadableByOthers(const std::filesystem::path& file) {
  struct stat st {};
  if (stat(file.c_str(), &st) != 0) return;
  if ((st.st_mode & (S_IRWXG | S_IRWXO)) != 0) {
    char mode[8];
    std::snprintf(mode, sizeof mode, "%04o", static_cast<unsigned>(st.st_mode & 07777));
    throw DbError("The connections file " + file.string() + " holds a password but group or others may read it (mode " +
                  mode + "). Restrict it to its owner: chmod 600 " + file.string());
  }
}

}  // namespace

ConnectionSettings LoadConnectionSettings(const std::filesystem::path& file, std::string_view name) {
  std::error_code ec;
  if (!std::filesystem::exists(file, ec))
    throw DbError("The connections file " + file.string() + " is missing; it must hold the section [" +
                  std::string(name) + "]");
  IniFile ini = IniFile::Load(file);
  if (!ini.HasSection(name))
    throw DbError("The connections file " + file.string() + " has no section [" + std::string(name) + "]");

  ConnectionSettings s;
  auto get = [&](const char* key, std::string& into) {
    if (auto v = ini.Get(name, key)) into = *v;
  };
  std::string text;
  get("DriverName", s.driverName);
  get("Database", s.database);
  get("RoleName", s.roleName);
  get("User_Name", s.userName);
  get("ServerCharSet", s.serverCharSet);
  get("BlobSize", s.blobSize);
  get("Interbase TransIsolation", s.transIsolation);
  get("LocaleCode", s.localeCode);
  if (auto v = ini.Get(name, "SQLDialect")) {
    try {
      s.sqlDialect = std::stoi(*v);
    } catch (const std::exception&) {
      throw DbError("The connections file " + file.string() + " has an SQLDialect that is not a number");
    }
  }
  if (auto v = ini.Get(name, "CommitRetain")) s.commitRetain = ReadBool(*v, s.commitRetain);
  if (auto v = ini.Get(name, "WaitOnLocks")) s.waitOnLocks = ReadBool(*v, s.waitOnLocks);
  if (auto v = ini.Get(name, "Trim Char")) s.trimChar = ReadBool(*v, s.trimChar);
  if (auto v = ini.Get(name, "Password"); v && !v->empty()) {
    RefuseReadableByOthers(file);
    s.password = *v;
  }
  return s;
}

ConnectionSettings ResolveConnectionSettings(const std::filesystem::path& file, std::string_view name,
                                             const std::optional<std::string>& database) {
  std::error_code ec;
  ConnectionSettings settings;
  if (!database || std::filesystem::exists(file, ec)) settings = LoadConnectionSettings(file, name);
  if (database) settings.database = *database;
  return settings;
}

std::filesystem::path ExecutableFolder() {
  std::error_code ec;
  auto exe = std::filesystem::read_symlink("/proc/self/exe", ec);
  if (ec) return std::filesystem::current_path();
  return exe.parent_path();
}

std::filesystem::path DefaultConnectionsFile() { return SuiteFolder() / kConnectionsFileName; }

}  // namespace avgcost
