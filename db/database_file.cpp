#include "db/database_file.h"

#include <unistd.h>

#include <climits>

#include "db/connection_settings.h"
#include "settings/text.h"

namespace avgcost {
namespace {

bool IsThisMachine(std::string host) {
  if (host.size() > 2 && host.front() == '[' && host.back() == ']') host = host.substr(1, host.size() - 2);
  if (EqualsNoCase(host, "localhost") || host == "::1" || host.starts_with("127.")) return true;
  char name[HOST_NAME_MAX + 1] = {};
  if (gethostname(name, sizeof name - 1) != 0) return false;
  const std::string own = name;
  return EqualsNoCase(host, own) || EqualsNoCase(host, own.substr(0, own.find('.')));
}

// `text` up to `separator`, looked for after an IPv6 address's brackets.
std::string Before(const std::string& text, char separator) {
  const std::size_t from = text.starts_with('[') ? text.find(']') : 0;
  if (from == std::string::npos) return text;
  return text.substr(0, text.find(separator, from));
}

}  // namespace

std::filesystem::path LocalDatabaseFile(const std::string& database) {
  if (IsEmbeddedDatabase(database)) return database;
  std::string host, path;
  if (const std::size_t scheme = database.find("://"); scheme != std::string::npos) {
    // inet://host[:port]/path (also inet4:// and inet6://)
    if (!database.starts_with("inet")) return {};
    const std::string rest = database.substr(scheme + 3);
    const std::string hostPort = Before(rest, '/');
    if (hostPort.size() == rest.size()) return {};
    host = Before(hostPort, ':');
    path = rest.substr(hostPort.size() + 1);
  } else {
    // host:path or host/port:path
    const std::string hostPort = Before(database, ':');
    if (hostPort.size() == database.size()) return {};
    host = Before(hostPort, '/');
    path = database.substr(hostPort.size() + 1);
  }
  // A relative path is an alias the server resolves: nothing to compare.
  if (!std::filesystem::path(path).is_absolute() || !IsThisMachine(host)) return {};
  return path;
}

}  // namespace avgcost
