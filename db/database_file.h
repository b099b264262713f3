#pragma once
// The file on this machine that a connection string names, so that nothing
// the tool writes can land on the database.
#include <filesystem>
#include <string>

namespace avgcost {

// The file of an embedded database, or the path of a database on a server
// of this machine ("localhost", a 127.x.x.x address, "::1" or this host's
// name, in the forms host:path, host/port:path and inet://host[:port]/path).
// Empty for a server elsewhere and for an alias.
std::filesystem::path LocalDatabaseFile(const std::string& database);

}  // namespace avgcost
