#include "db/connection_settings.h"

#include <sys/stat.h>

#include <algorithm>
#include <cstring>
#include <system_error>
#include <utility>

#include "db/db_error.h"
#include "db/schema_contract.h"
#include "settings/bounded_file.h"
#include "settings/ini_file.h"
#include "settings/suite_folder.h"
#include "settings/text.h"
#include "settings/whole_number.h"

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

constexpr std::size_t kMaxConnectionsFileBytes = 1 << 20;

// A connections file is a small regular file.
std::string ReadConnectionsFile(const std::filesystem::path& file) {
  BoundedFile read = ReadBoundedFile(file, kMaxConnectionsFileBytes);
  switch (read.problem) {
    case BoundedFile::Problem::kNone:
      return std::move(read.bytes);
    case BoundedFile::Problem::kMissing:
    case BoundedFile::Problem::kCannotOpen:
      throw DbError("Cannot read the connections file " + file.string() + ": " + std::strerror(read.error));
    case BoundedFile::Problem::kNotRegular:
      throw DbError("The connections file " + file.string() + " is not a regular file");
    case BoundedFile::Problem::kTooLarge:
      throw DbError("The connections file " + file.string() + " is larger than 1 MiB; it cannot be a connections file");
    case BoundedFile::Problem::kCannotRead:
      break;
  }
  throw DbError("Cannot read the connections file " + file.string());
}

// Whether any line of the file sets a non-empty password, read by the
// rules that read the connection's own keys.
bool HoldsAnyPassword(const IniFile& ini) {
  for (const std::string& value : ini.Values("Password"))
    if (!value.empty()) return true;
  return false;
}

// A file path opened embedded, as opposed to host:path on a server.
bool IsLocalPath(const std::string& database) {
  if (database.empty() || database.front() == '/' || database.front() == '.') return true;
  return database.find(':') == std::string::npos;
}

// A password belongs in the connections file, whose mode guards it; in the
// connection string it would be shown wherever the string is.
void RefuseCredentials(const std::string& database) {
  if (DatabaseWithoutCredentials(database) == database) return;
  throw DbError("The database " + DatabaseWithoutCredentials(database) +
                " was given with a user name or password in it; give it without them, and the user name and "
                "password as User_Name and Password in the connections file (readable by its owner only)");
}

}  // namespace

std::string DatabaseWithoutCredentials(std::string_view database) {
  const std::size_t scheme = database.find("://");
  if (scheme == std::string_view::npos) return std::string(database);
  const std::size_t hostAt = scheme + 3;
  const std::size_t hostEnd = std::min(database.find('/', hostAt), database.size());
  const std::size_t at = database.rfind('@', hostEnd);
  if (at == std::string_view::npos || at < hostAt) return std::string(database);
  return std::string(database.substr(0, hostAt)) + std::string(database.substr(at + 1));
}

bool IsEmbeddedDatabase(const std::string& database) { return IsLocalPath(database); }

ConnectionSettings LoadConnectionSettings(const std::filesystem::path& file, std::string_view name) {
  std::error_code ec;
  if (!std::filesystem::exists(file, ec))
    throw DbError("The connections file " + file.string() + " is missing; it must hold the section [" +
                  std::string(name) + "]");
  std::string bytes = ReadConnectionsFile(file);
  // A file without a single line feed whose lines end in CR alone (an old
  // Macintosh editor's) is read line by line all the same.
  if (bytes.find('\n') == std::string::npos) std::replace(bytes.begin(), bytes.end(), '\r', '\n');
  const IniFile ini = IniFile::Parse(bytes);
  // A password anywhere in the file is as exposed as the one in use.
  if (HoldsAnyPassword(ini)) RefuseReadableByOthers(file);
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
  if (auto v = ini.Get(name, "PageCache")) {
    const auto pages = ParseWholeNumber(Trim(*v));
    if (!pages || *pages < 0)
      throw DbError("The connections file " + file.string() + " has a PageCache that is not a number of pages");
    s.pageCache = static_cast<std::uint32_t>(*pages);
  }
  if (auto v = ini.Get(name, "CommitRetain")) s.commitRetain = ReadBool(*v, s.commitRetain);
  if (auto v = ini.Get(name, "WaitOnLocks")) s.waitOnLocks = ReadBool(*v, s.waitOnLocks);
  if (auto v = ini.Get(name, "Trim Char")) s.trimChar = ReadBool(*v, s.trimChar);
  if (auto v = ini.Get(name, "Password"); v && !v->empty()) s.password = *v;
  RefuseCredentials(s.database);
  // A relative file path means the same file wherever the program starts:
  // it is taken from the folder of the connections file.
  if (IsLocalPath(s.database) && std::filesystem::path(s.database).is_relative())
    s.database = (std::filesystem::absolute(file).parent_path() / s.database).lexically_normal().string();
  return s;
}

ConnectionSettings ResolveConnectionSettings(const std::filesystem::path& file, std::string_view name,
                                             const std::optional<std::string>& database) {
  std::error_code ec;
  ConnectionSettings settings;
  if (!database || std::filesystem::exists(file, ec)) settings = LoadConnectionSettings(file, name);
  if (database) {
    RefuseCredentials(*database);
    settings.database = *database;
  }
  return settings;
}

std::filesystem::path ExecutableFolder() {
  std::error_code ec;
  auto exe = std::filesystem::read_symlink("/proc/self/exe", ec);
  if (ec) return std::filesystem::current_path();
  return exe.parent_path();
}

std::filesystem::path DefaultConnectionsFile() { return SuiteFolder() / contract::kConnectionsFileName; }

}  // namespace avgcost
