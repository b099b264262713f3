// The window's words to the operator: errors led by their reason, the
// engine's lines in the locale's language.
#include <gtest/gtest.h>
#include <ibase.h>

#include <QLocale>
#include <QTranslator>
#include <memory>

#include "app/operator_texts.h"
#include "app/translation.h"
#include "db/db_error.h"
#include "engine/run_busy_error.h"
#include "engine/suite_schema.h"

namespace avgcost::test {
namespace {

struct FailureCase {
  const char* what;
  std::exception_ptr error;
  const char* lead;     // the message begins so
  const char* names;    // and says this too
  const char* details;  // the details hold this ("": none)
};

ConnectError Refused(long gds) {
  ConnectError e("I/O error during \"open\" operation", {gds, "08001"});
  e.AddContext("select MAX(NEXT_DATE) from CARRY_LIST");
  return e;
}

// The start-up failures lead with the reason and what to do; the statement
// and the codes are the details.
TEST(OperatorTexts, AFailureLeadsWithItsReasonAndKeepsTheStatementForTheDetails) {
  DatabaseSource file{"/srv/pos/store.fdb", false, "/etc/avgcost-reset/connections.ini"};
  const FailureCase cases[] = {
      {"no connection settings", std::make_exception_ptr(ConnectionSettingsError("the connections file is missing")),
       "The connection settings could not be read.", "/etc/avgcost-reset/connections.ini", "missing"},
      {"a missing database", std::make_exception_ptr(Refused(isc_io_error)),
       "The database /srv/pos/store.fdb could not be opened.",
       "the Database line of /etc/avgcost-reset/connections.ini", "select MAX(NEXT_DATE) from CARRY_LIST"},
      {"a held database", std::make_exception_ptr(Refused(isc_already_opened)),
       "Another program has the database /srv/pos/store.fdb open", "try again", "gds 335545107"},
      {"another reset", std::make_exception_ptr(RunBusyError("Another average cost reset is running")),
       "Another average cost reset is running on the database /srv/pos/store.fdb.", "Nothing was changed.",
       "Another average cost reset"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const OperatorError e = DescribeFailure(c.error, file);
    EXPECT_TRUE(e.text.startsWith(QString::fromUtf8(c.lead))) << e.text.toStdString();
    EXPECT_TRUE(e.text.contains(QString::fromUtf8(c.names))) << e.text.toStdString();
    EXPECT_FALSE(e.text.contains(QStringLiteral("select "))) << "the statement is for the details";
    EXPECT_TRUE(e.details.contains(QString::fromUtf8(c.details))) << e.details.toStdString();
  }
  DatabaseSource variable{"/tmp/demo.fdb", true, {}};
  EXPECT_TRUE(DescribeFailure(std::make_exception_ptr(Refused(isc_io_error)), variable)
                  .text.contains(QStringLiteral("AVGCOST_DATABASE")));
}

// A database of another kind: what it lacks, in the locale's words, and
// where its path comes from.
TEST(OperatorTexts, ADatabaseOfAnotherKindIsSaidWithWhatItLacks) {
  using Kind = SchemaLack::Kind;
  const DatabaseSource file{"/srv/pos/other.fdb", false, "/etc/avgcost-reset/connections.ini"};
  const auto error = std::make_exception_ptr(
      NotTheSuitesDatabase({{Kind::Table, "CARRY_LIST"}, {Kind::Column, "PRODUCT.STOCK_QTY"}, {Kind::Trigger, "POS_SUBUPDATE"}}));
  const QLocale saved;
  for (const QLocale& locale : {QLocale(QLocale::Chinese, QLocale::Taiwan), QLocale(QLocale::English)}) {
    QLocale::setDefault(locale);
    std::unique_ptr<QTranslator> translator(InstallWindowTranslation(locale));
    const std::string text = DescribeFailure(error, file).text.toStdString();
    if (locale.language() == QLocale::Chinese)
      EXPECT_TRUE(text.starts_with("資料庫 /srv/pos/other.fdb 不是本系統的資料庫（缺少：資料表 CARRY_LIST、欄位 "
                                   "PRODUCT.STOCK_QTY、觸發程序 POS_SUBUPDATE）。"))
          << text;
    else
      EXPECT_TRUE(text.starts_with("The database /srv/pos/other.fdb is not the suite's database (missing: table "
                                   "CARRY_LIST, column PRODUCT.STOCK_QTY, trigger POS_SUBUPDATE)."))
          << text;
    EXPECT_NE(text.find("/etc/avgcost-reset/connections.ini"), std::string::npos) << text;
  }
  QLocale::setDefault(saved);
}

struct LineCase {
  const char* engine;
  const char* chinese;
  const char* english;
};

// Each case as `say` words it under zh_TW and under English.
template <std::size_t N>
void ExpectSaid(const LineCase (&cases)[N], QString (*say)(const QString&)) {
  const QLocale saved;
  for (const QLocale& locale : {QLocale(QLocale::Chinese, QLocale::Taiwan), QLocale(QLocale::English)}) {
    QLocale::setDefault(locale);
    std::unique_ptr<QTranslator> translator(InstallWindowTranslation(locale));
    const bool chinese = locale.language() == QLocale::Chinese;
    for (const auto& c : cases) EXPECT_EQ(say(QString::fromUtf8(c.engine)).toStdString(), chinese ? c.chinese : c.english);
  }
  QLocale::setDefault(saved);
}

TEST(OperatorTexts, TheEnginesLinesSpeakTheLocalesLanguage) {
  const LineCase cases[] = {
      {"停用庫存觸發程序... (switching the stock triggers off)", "停用庫存觸發程序...",
       "switching the stock triggers off"},
      {"stopped after 1371 of 3570 products", "已停止：3,570 件商品中已處理 1,371 件",
       "stopped after 1,371 of 3,570 products"},
      {"P1重置OK..5", "P1重置OK..5", "P1重置OK..5"},
      {"庫存觸發程序未能重新啟用 (the stock trigger POS_SUBUPDATE is still switched off)",
       "庫存觸發程序未能重新啟用 (the stock trigger POS_SUBUPDATE is still switched off)",
       "庫存觸發程序未能重新啟用 (the stock trigger POS_SUBUPDATE is still switched off)"},
  };
  ExpectSaid(cases, OperatorLine);
}

// A preview's product lines never say reset; its other lines pass.
TEST(OperatorTexts, APreviewsProductLinesSayPreview) {
  const LineCase cases[] = {
      {"P1重置中..", "P1預覽中..", "P1 previewing.."},
      {"P1重置OK..5.125", "P1預覽OK..5.125", "P1 preview OK..5.125"},
      {"STEP6..ok", "STEP6..ok", "STEP6..ok"},
      {"重置OK..", "重置OK..", "重置OK.."},  // no product named: not a product's line
  };
  ExpectSaid(cases, PreviewLine);
}

// A failed product's cause: the refused step in the operator's words and
// the database's own reason first, the statement and codes on a details
// line; this program's own reasons in the locale's words too.
TEST(OperatorTexts, ARefusedWriteLeadsWithItsStepAndTheDatabasesReason) {
  const char* details =
      "UPDATE PRODUCT SET AVG_COST = :AVG_COST WHERE PROD_ID = :PROD_ID: exception 1 E_COST_LOCKED 成本已由稽核鎖定 "
      "(gds 335544517, SQLSTATE HY000)";
  const std::string locked = std::string("updating the product master was refused: 成本已由稽核鎖定 | ") + details;
  const LineCase cases[] = {
      {locked.c_str(), "更新商品主檔被拒：成本已由稽核鎖定",
       "The product master's update was refused: 成本已由稽核鎖定"},
      {"writing the history cost was refused: the cost 500 is beyond the range of SAL_SUB.AVG_COST",
       "寫入歷史成本被拒：成本 500 超出 SAL_SUB.AVG_COST 的範圍",
       "The history cost's write was refused: the cost 500 is beyond the range of SAL_SUB.AVG_COST"},
      {"writing the daily average was refused: the product id is 25 bytes long; TEMP_DAYAVG.PROD_ID holds 20",
       "寫入每日平均成本被拒：商品編號長 25 位元組；TEMP_DAYAVG.PROD_ID 只容納 20",
       "The daily average's write was refused: the product id is 25 bytes long; TEMP_DAYAVG.PROD_ID holds 20"},
      {"lock conflict on no wait transaction", "lock conflict on no wait transaction",
       "lock conflict on no wait transaction"},
  };
  const QLocale saved;
  for (const QLocale& locale : {QLocale(QLocale::Chinese, QLocale::Taiwan), QLocale(QLocale::English)}) {
    QLocale::setDefault(locale);
    std::unique_ptr<QTranslator> translator(InstallWindowTranslation(locale));
    const bool chinese = locale.language() == QLocale::Chinese;
    for (const auto& c : cases) {
      const QString cause = QString::fromUtf8(c.engine);
      EXPECT_EQ(CauseLead(cause).toStdString(), chinese ? c.chinese : c.english);
      // The whole cause: the lead, then the details when there are any.
      const QStringList lines = OperatorLine(cause).split(u'\n');
      EXPECT_EQ(lines[0], CauseLead(cause));
      if (cause.contains(" | ")) {
        ASSERT_EQ(lines.size(), 2);
        EXPECT_EQ(lines[1].toStdString(), std::string(chinese ? "詳細：" : "details: ") + details);
      } else {
        EXPECT_EQ(lines.size(), 1);
      }
    }
  }
  QLocale::setDefault(saved);
}

}  // namespace
}  // namespace avgcost::test
