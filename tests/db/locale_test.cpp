// Numbers keep one form whatever the process locale: the window switches to
// the user's locale at start, where the decimal mark may be "," or even two
// bytes long. Each test runs under such a locale and is skipped where the
// machine lacks it (scripts/setup.sh generates both).
#include <gtest/gtest.h>

#include <cerrno>
#include <clocale>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <optional>
#include <string>
#include <vector>

#include "db/connection.h"
#include "db/db_error.h"
#include "db/number_text.h"
#include "db/value.h"
#include "engine/reset_run.h"
#include "engine/round_cost.h"
#include "settings/utf8_text.h"
#include "support/recording_observer.h"
#include "support/store_history.h"
#include "support/temp_dir.h"
#include "support/test_database.h"

namespace avgcost {
namespace {

class UnderLocale : public ::testing::TestWithParam<const char*> {
 protected:
  void SetUp() override {
    saved_ = std::setlocale(LC_ALL, nullptr);
    if (!std::setlocale(LC_ALL, GetParam())) GTEST_SKIP() << GetParam() << " is not installed";
    ASSERT_STRNE(std::localeconv()->decimal_point, ".");
  }
  void TearDown() override { std::setlocale(LC_ALL, saved_.c_str()); }

 private:
  std::string saved_;
};

TEST_P(UnderLocale, CostRoundingAndNumberTextsKeepTheirForm) {
  struct Round {
    double in, out;
  } rounds[] = {{17.93333333, 17.933}, {-1.23456, -1.235}, {0.0625, 0.063}, {999.9995, 1000}, {2.0004, 2}};
  for (const auto& c : rounds) EXPECT_EQ(RoundCost3(c.in), c.out) << c.in;

  struct Text {
    double in;
    const char* out;
  } texts[] = {{17.933, "17.933"}, {10842, "10842"}, {-0.5, "-0.5"}, {1e20, "1E20"}, {1.5e-7, "1.5E-7"}};
  for (const auto& c : texts) EXPECT_EQ(GeneralNumberText(c.in), c.out) << c.in;

  struct Parse {
    const char* in;
    std::optional<double> out;
  } parses[] = {{"17.933", 17.933}, {" -2.5e3 ", -2500}, {"1,5", std::nullopt}, {"17,933", std::nullopt}};
  for (const auto& c : parses) EXPECT_EQ(ParseDecimalNumber(c.in), c.out) << c.in;
  EXPECT_EQ(Value::FromText(Big5Text("12.25  ")).AsNumber("F"), 12.25);
  EXPECT_EQ(Value::FromNumber(12.25).AsText(), "12.25");
}

// A small run: the average written to the product, the day and the purchase
// line, and the log's number, all in the one form.
TEST_P(UnderLocale, AResetWritesAndLogsTheSameCosts) {
  test::TestDatabase db;
  test::StoreHistory store(db);
  // 10 at 17, then 5 at 19.8: (170 + 99) / 15 = 17.9333...
  store.Product("P1", 10, 17);
  store.Purchase("P1", "2024/01/05", "240105-090000 001", 5, 19.8);

  test::RecordingObserver observer;
  ResetOptions options;
  options.specifiedDateOn = false;
  ResetRun run(db.Conn(), observer, 0, [] { return CalendarDate{2024, 3, 3}; });
  const RunSummary summary = run.Run(options);
  EXPECT_EQ(summary.productsFailed, 0u);

  EXPECT_EQ(observer.info, (std::vector<std::string>{"P1重置中..", "P1重置OK..17.933", "STEP6..ok", "成本重置完成...!",
                                                     "STEP7..ok", "STEP8..ok"}));
  EXPECT_EQ(db.Number("SELECT AVG_COST FROM PRODUCT WHERE PROD_ID = 'P1'"), 17.933);
  EXPECT_EQ(db.Number("SELECT AVG_COST FROM TEMP_DAYAVG WHERE PROD_ID = 'P1' AND CHG_DATE = '2024/01/05'"), 17.933);
  EXPECT_EQ(db.Number("SELECT N_AVG FROM INSTORAGE_SUB WHERE PROD_ID = 'P1'"), 17.933);
}

INSTANTIATE_TEST_SUITE_P(DecimalMark, UnderLocale, ::testing::Values("de_DE.UTF-8", "ps_AF.UTF-8"),
                         [](const auto& info) {
                           std::string name = info.param;
                           return name.substr(0, name.find('.'));
                         });

struct SystemTextCase {
  const char* locale;
  const char* osText;  // the system's text for a missing file, as UTF-8
};

// A database message quotes the system's error text in the process's own
// encoding and the file name as it was given: each part reaches the message
// readable, whatever the locale.
TEST(DatabaseMessages, TheSystemsErrorTextAndTheFileNameStayReadableInEveryLocale) {
  const SystemTextCase cases[] = {
      {"zh_TW.UTF-8", "沒有此一檔案或目錄"},
      {"zh_TW.BIG5", "沒有此一檔案或目錄"},
      {"C.UTF-8", "No such file or directory"},
  };
  test::TempDir folder;
  const std::string missing = (folder.Path() / "門市資料" / "suite.fdb").string();
  const std::string saved = std::setlocale(LC_ALL, nullptr);
  // LANGUAGE would choose the system's texts over the locale.
  const char* language = std::getenv("LANGUAGE");
  const std::optional<std::string> savedLanguage = language ? std::optional<std::string>(language) : std::nullopt;
  unsetenv("LANGUAGE");
  for (const auto& c : cases) {
    SCOPED_TRACE(c.locale);
    if (!std::setlocale(LC_ALL, c.locale)) {
      std::cout << c.locale << " is not installed: not tried\n";
      continue;
    }
    std::string message;
    try {
      Connection connection(test::EmbeddedSettings(missing));
      connection.Open();
      ADD_FAILURE() << "a missing file opened";
    } catch (const ConnectError& e) {
      message = e.what();
    }
    EXPECT_TRUE(IsValidUtf8(message)) << message;
    EXPECT_EQ(message.find("\xEF\xBF\xBD"), std::string::npos) << message;
    EXPECT_NE(message.find(missing), std::string::npos) << message;
    EXPECT_NE(message.find("Error while trying to open file"), std::string::npos) << message;
    // The translation of the system's text is there where the machine has it.
    const std::string osText = SystemErrorText(ENOENT);
    EXPECT_TRUE(osText == c.osText || osText == "No such file or directory") << osText;
    EXPECT_NE(message.find(osText), std::string::npos) << message;
  }
  std::setlocale(LC_ALL, saved.c_str());
  if (savedLanguage) setenv("LANGUAGE", savedLanguage->c_str(), 1);
}

}  // namespace
}  // namespace avgcost
