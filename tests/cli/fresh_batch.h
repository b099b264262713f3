#pragma once
// A fresh database of a few seeded products, let go so the batch attaches
// on its own, with the suite settings beside it and the batch's arguments.
#include <fstream>
#include <string>
#include <vector>

#include "support/test_database.h"
#include "support/test_files.h"

namespace avgcost::test {

struct FreshBatch {
  explicit FreshBatch(int products) {
    std::ofstream(settings) << kSuiteSettingsXml;
    SeedProducts(db, products);
    db.Disconnect();
  }
  TestDatabase db;
  std::filesystem::path settings = db.Folder() / "Zintova.dat";
  std::vector<std::string> args{AVGCOST_BATCH_EXE, "--database", db.Path(), "--settings", settings.string()};
};

}  // namespace avgcost::test
