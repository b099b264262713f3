#pragma once
// The suite's schema script (tables, indexes, the seven stock triggers),
// compiled into the program so a demo database needs no file beside it.
#include <string_view>

namespace avgcost::demo {

// UTF-8, in the form RunSqlScript reads.
std::string_view SchemaScript();

}  // namespace avgcost::demo
