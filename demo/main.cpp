// avgcost-demo: makes a demo database to try the reset on.
#include <CLI/CLI.hpp>

#include <charconv>
#include <cstdio>
#include <exception>
#include <string>

#include "demo/demo_database.h"

// Exits with 0 once the database is made and 1 when making it throws; help, version and bad
// arguments leave earlier with the parser's own code.
int main(int argc, char** argv) {
  using namespace avgcost::demo;
  DemoOptions options;
  std::string path;

  CLI::App app{"Makes a Firebird database with the suite's schema and a made-up store history of " +
               std::to_string(kLinesPerProduct) +
               " movement lines per product, ending on " + kLastDay +
               ". The same options always make the same database.\n"
               "Example: avgcost-demo /tmp/demo.fdb --products 1000 --days 120"};
  app.add_option("PATH", path, "The database file to create; an existing file is never overwritten")->required();
  // The defaults shown in the help are read from `options` here, so its initial values must stay
  // in place until the options are declared.
  app.add_option("--products", options.products, "Number of products")->capture_default_str()->check(
      CLI::Range(1, 100000));
  app.add_option("--days", options.days, "Days of history")->capture_default_str()->check(CLI::Range(7, 3650));
  app.add_option("--seed", options.seed, "Seed of the made-up history")->capture_default_str();
  app.set_version_flag("--version", AVGCOST_VERSION);
  // Returns from main itself on a parse error, --help or --version, so no file is created in those
  // cases.
  CLI11_PARSE(app, argc, argv);

  try {
    const DemoSummary summary = CreateDemoDatabase(path, options);
    // to_chars writes no terminator, so one byte is held back and the '\0' goes where the digits
    // end.
    char seconds[64];  // "." whatever the locale, like every number the suite writes
    *std::to_chars(seconds, seconds + sizeof seconds - 1, summary.seconds, std::chars_format::fixed, 1).ptr = '\0';
    std::printf("%s: %zu products (%zu kept in stock), %zu documents, %zu movement lines, %s s\n", path.c_str(),
                summary.products, summary.stockedProducts, summary.documents, summary.movementLines, seconds);
    return 0;
  } catch (const std::exception& e) {
    std::fprintf(stderr, "avgcost-demo: %s\n", e.what());
    return 1;
  }
}
