#pragma once
// A folder that stands for the executable's, with the files the window reads
// beside it, and the window made on it with a fixed clock and its error
// display recorded instead of shown.
#include <gtest/gtest.h>

#include <QString>
#include <QStringList>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/form_avg_cost_reset.h"
#include "support/temp_dir.h"
#include "support/test_database.h"

namespace avgcost::test {

// Zintova.dat as the suite writes it. A field set to std::nullopt is left
// out of the file entirely.
struct SuiteFile {
  std::optional<std::string> costTax = "0";
  std::optional<std::string> priceDot = "2";
  std::optional<std::string> addProd = "";
  std::optional<std::string> repTitle = "Demo";
};
std::string SuiteFileXml(const SuiteFile& file);

std::string ReadBytes(const std::filesystem::path& file);
void WriteBytes(const std::filesystem::path& file, const std::string& bytes);

class WindowFixture : public ::testing::Test {
 protected:
  // Each test's window starts as designed, whatever an earlier one remembered.
  WindowFixture();
  void WriteSuiteFile(const SuiteFile& file = {});
  void WriteConnections(const std::string& database);
  std::filesystem::path BillIni() const { return folder_ / "Bill.ini"; }

  // A new window on the folder; the last one made is closed and destroyed.
  TFormAvgCostReSet& MakeWindow();
  TFormAvgCostReSet& Window() { return *window_; }
  // Shows the window and waits until it is on screen.
  void Show();

  template <class T>
  T* Find(const char* name) {
    auto* found = window_->findChild<T*>(QLatin1String(name));
    EXPECT_NE(found, nullptr) << name;
    return found;
  }
  QStringList Lines(const char* memo);

  TempDir folder_;
  CalendarDate today_{2024, 3, 1};
  std::vector<QString> errors_;
  std::vector<QString> details_;  // folded under each error
  // The window's questions, and the answer each gets.
  std::vector<QString> questions_;
  bool answer_ = true;
  // The question asked before a real run while others are attached (the
  // test's own checking attachment is one), and its answer.
  std::vector<QString> othersQuestions_;
  OthersAnswer othersAnswer_ = OthersAnswer::GoOn;
  std::unique_ptr<TFormAvgCostReSet> window_;
};

}  // namespace avgcost::test
