#include <langinfo.h>

#include <clocale>
#include <cstdio>
#include <string_view>
#include <string>
#include <vector>

#include "cli/batch_main.h"
#include "cli/stop_signals.h"

int main(int argc, char** argv) {
  // Before anything else: a stop must never meet the default handlers.
  avgcost::stop_signals::Install();
  // File names reach the database client as UTF-8; it needs a UTF-8 character
  // type to pass them on. Numbers never depend on the locale.
  std::setlocale(LC_CTYPE, "");
  if (std::string_view(nl_langinfo(CODESET)) != "UTF-8") std::setlocale(LC_CTYPE, "C.UTF-8");
  std::vector<std::string> args(argv + 1, argv + argc);
  return avgcost::RunBatch(args, stdout, stderr);
}
