#pragma once
// Runs a script of statements in the form isql reads: statements end with
// the terminator (";" until SET TERM changes it), "--" and "/* */" comments,
// COMMIT as a statement.
#include <string>
#include <string_view>
#include <vector>

#include "db/connection.h"

namespace avgcost {

std::vector<std::string> SplitSqlScript(std::string_view script);
void RunSqlScript(Connection& connection, std::string_view scriptUtf8);

}  // namespace avgcost
