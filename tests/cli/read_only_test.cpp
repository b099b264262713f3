// A database set read-only is said to be read-only, whether or not a run
// made the tool's tables there before.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>

#include "child_process.h"
#include "support/test_database.h"
#include "support/test_files.h"

namespace avgcost {
namespace {

// Runs the batch executable as a child process on a small seeded database that gfix has switched
// to read-only, and expects exit status 2 with the read-only message, both on a fresh database and
// on one the batch has already reset.
TEST(ReadOnlyDatabase, IsSaidPlainlyWithOrWithoutTheToolsTables) {
  for (const bool ranBefore : {false, true}) {
    SCOPED_TRACE(ranBefore ? "after a run" : "no run before");
    test::TestDatabase db;
    const auto settings = db.Folder() / "Zintova.dat";
    std::ofstream(settings) << test::kSuiteSettingsXml;
    SeedProducts(db, 2);
    // The batch and gfix each open the file themselves, so this process lets go of it first.
    db.Disconnect();
    const std::vector<std::string> args{AVGCOST_BATCH_EXE, "--database", db.Path(), "--settings", settings.string()};
    if (ranBefore) {
      test::ChildProcess first(args);
      ASSERT_EQ(first.Wait(), 0) << first.err;
    }
    ASSERT_EQ(std::system(("gfix -user SYSDBA -mode read_only '" + db.Path() + "'").c_str()), 0);
    test::ChildProcess run(args);
    EXPECT_EQ(run.Wait(), 2);
    EXPECT_NE(run.err.find("is read-only"), std::string::npos) << run.err;
    EXPECT_EQ(run.err.find("must create it"), std::string::npos) << run.err;
    // The checks above are EXPECT, so even when one fails the file is made writable again before
    // db goes out of scope.
    ASSERT_EQ(std::system(("gfix -user SYSDBA -mode read_write '" + db.Path() + "'").c_str()), 0);
  }
}

}  // namespace
}  // namespace avgcost
