// avgcost-table-dump: every row of the tables a run writes, in a fixed
// order, doubles with 17 significant digits, so that two databases a run
// left can be compared byte for byte (diff).
#include <algorithm>
#include <cstdio>
#include <exception>
#include <string>
#include <vector>

#include "db/connection.h"
#include "db/maintenance.h"
#include "db/schema_contract.h"
#include "db/statement_runner.h"

int main(int argc, char** argv) {
  using namespace avgcost;
  if (argc < 2) {
    std::fprintf(stderr, "usage: avgcost-table-dump DATABASE [TABLE...]\n");
    return 64;
  }
  // With only DATABASE given, argc is 2 and both iterators are equal, so the list is empty and the
  // default tables are taken.
  std::vector<std::string> tables(argv + 2, argv + argc);
  if (tables.empty())
    tables = {"PRODUCT",    "INSTORAGE_SUB", "INSTORAGEBK_SUB",     "ASMPROD_TARSUB", "SAL_SUB",
              "SALBK_SUB",  "SAL_SUB_DET",   "SALBK_SUB_DET",       "POS_SUB",        "POS_SUB_DET",
              "CHGQTY_SUB", "CARRY_LIST",    contract::kDayAvgTable};
  try {
    ConnectionSettings settings;
    settings.database = argv[1];
    Connection connection(settings);
    StatementRunner runner(connection);
    for (const std::string& table : tables) {
      // A table the database lacks still leaves a line, so a comparison shows the difference and
      // the dump goes on.
      if (!TableExists(runner, table)) {
        std::printf("== %s: none\n", table.c_str());
        continue;
      }
      std::printf("== %s\n", table.c_str());
      std::vector<std::string> lines;
      connection.Query(
          "SELECT * FROM " + table, {}, [](const std::vector<std::string>&) {},
          [&](std::vector<Value>&& row) {
            // Null is a bare dash and text is quoted, so a text of "-" can't pass for null: null,
            // 1.5 and A give -|1.5|'A'|.
            std::string line;
            for (const Value& v : row) {
              char number[40];
              if (v.IsNull())
                line += "-";
              else if (v.kind == Value::Kind::Number) {
                // 17 significant digits tell any two different doubles apart.
                std::snprintf(number, sizeof number, "%.17g", v.number);
                line += number;
              } else
                line += "'" + v.text.Bytes() + "'";
              line += '|';
            }
            lines.push_back(std::move(line));
          });
      // The query has no ORDER BY, so the engine may return rows in any order; sorting the
      // finished lines makes the output independent of it. The order is by bytes, not by number:
      // 10| comes before 9|.
      std::sort(lines.begin(), lines.end());
      for (const std::string& line : lines) std::printf("%s\n", line.c_str());
    }
    return 0;
  } catch (const std::exception& e) {
    std::fprintf(stderr, "avgcost-table-dump: %s\n", e.what());
    return 1;
  }
}
