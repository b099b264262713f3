#include "db/connection_settings.h"

#include <sys/stat.h>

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

// Whether any section of the file holds a non-empty password.
bool HoldsAnyPassword(std::string_view bytes) {
  std::size_t at = 0;
  while (at < bytes.size()) {
    std::size_t end = bytes.find('\n', at);
    if (end == std::string_view::npos) end = bytes.size();
    std::string_view line = bytes.substr(at, end - at);
    at = end + 1;
    const std::size_t eq = line.find('=');
    if (eq == std::string_view::npos) continue;
    if (!EqualsNoCase(TrimmedView(line.substr(0, eq), kBlanks), "Password")) continue;
    if (!TrimmedView(line.substr(eq + 1), kCrLineBlanks).empty()) return true;
  }
  return false;
}

// A file path opened embedded, as opposed to host:path on a server.
bool IsLocalPath(const std::string& database) {
  if (database.empty() || database.front() == '/' || database.front() == '.') return true;
  return database.find(':') == std::string::npos;
}

}  // namespace

bool IsEmbeddedDatabase(const std::string& database) { return IsLocalPath(database); }

ConnectionSettings LoadConnectionSettings(const std::filesystem::path& file, std::string_view name) {
  std::error_code ec;
  if (!std::filesystem::exists(file, ec))
    throw DbError("The connections file " + file.string() + " is missing; it must hold the section [" +
                  std::string(name) + "]");
  const std::string bytes = ReadConnectionsFile(file);
  // A password anywhere in the file is as exposed as the one in use.
  if (HoldsAnyPassword(bytes)) RefuseReadableByOthers(file);
  IniFile ini = IniFile::Parse(bytes);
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
  if (database) settings.database = *database;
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
