#pragma once
// The settings of a named database connection, read from the connections
// file (one INI section per connection name) when the connection opens.
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace avgcost {

inline constexpr const char* kDefaultConnectionName = "Lumvex";

struct ConnectionSettings {
  std::string driverName = "Interbase";
  // A Firebird connection string: a file path opens the database embedded,
  // "host:path" or "host/port:path" reaches a server.
  std::string database = R"(c:\lumvex\data\posdata.gdb)";
  std::string roleName = "RoleName";
  std::string userName = "sysdba";
  std::optional<std::string> password;  // never logged, never shown
  std::string serverCharSet;            // empty: texts pass as raw bytes
  int sqlDialect = 3;
  std::string blobSize = "-1";
  bool commitRetain = false;
  bool waitOnLocks = true;
  std::string transIsolation = "ReadCommited";
  bool trimChar = false;
  std::string localeCode = "0000";
  // Pages of the engine's page cache for a database opened embedded; 0
  // sizes it from the database file (db/page_cache.h).
  std::uint32_t pageCache = 0;
  // Switches the database's forced writes when set (its owner only): a
  // new database filled in bulk waits for no disk until it is whole.
  std::optional<bool> forcedWrites;
};

// Reads section `name` of `file`; keys that are missing keep the defaults
// above. Throws DbError when the file or the section is missing or the file
// is not a small regular file, when any of its sections holds a password
// while group or others may read it, and when its Database writes a user
// name or password into a URL form (the message shows it without them). A relative embedded Database
// is taken from the folder of the file.
ConnectionSettings LoadConnectionSettings(const std::filesystem::path& file, std::string_view name);

// The named connection, with `database` (when given) in place of its
// Database. A database given outright needs no connections file: when the
// file is missing, the defaults above apply. A database with a user name
// or password in a URL form is refused as above.
ConnectionSettings ResolveConnectionSettings(const std::filesystem::path& file, std::string_view name,
                                             const std::optional<std::string>& database);

// A connection string as it may be shown and kept: a user name and password
// written into a URL form ("inet://user:secret@host/db") are left out.
std::string DatabaseWithoutCredentials(std::string_view database);

// True for a file path the client opens embedded (no "host:" in front).
bool IsEmbeddedDatabase(const std::string& database);

// The connections file in the suite folder (settings/suite_folder.h).
std::filesystem::path DefaultConnectionsFile();

// The folder of the running executable.
std::filesystem::path ExecutableFolder();

}  // namespace avgcost
