// The statement runner against a real embedded database.
#include <gtest/gtest.h>
#include <ibase.h>

#include <cmath>
#include <stdexcept>

#include "db/db_error.h"
#include "db/statement_runner.h"
#include "settings/big5.h"
#include "support/test_database.h"

namespace avgcost {
namespace {

class StatementRunnerTest : public ::testing::Test {
 protected:
  test::TestDatabase db;
  StatementRunner runner{db.Conn()};
};

TEST_F(StatementRunnerTest, LinesAreJoinedWithLineBreaks) {
  // A comment on the first line only ends at the break after it.
  runner.Query({"select 'A' as X from RDB$DATABASE -- first line", "union all select 'B' from RDB$DATABASE"});
  EXPECT_EQ(runner.FieldText("X"), "A");
  EXPECT_EQ(JoinLines({"a", " b "}), "a\r\n b \r\n");
}

TEST_F(StatementRunnerTest, ParametersMatchByNameInAnyCaseAndRepeat) {
  runner.Execute({"INSERT INTO PRODUCT (PROD_ID, STOCK_QTY, FIRST_COST, PROD_NAME)",
                  " VALUES (:prod_id, 'Y', :First_Cost, ':NOT_A_PARAM')"},
                 {{"PROD_ID", Big5Text("P001")}, {"FIRST_COST", 12.5}});
  runner.Query({"SELECT PROD_ID, FIRST_COST, PROD_NAME FROM PRODUCT WHERE PROD_ID = :P OR PROD_ID = :p"},
               {{"p", Big5Text("P001")}});
  EXPECT_EQ(runner.FieldText("prod_id"), "P001");
  EXPECT_DOUBLE_EQ(runner.FieldValue("First_Cost"), 12.5);
  EXPECT_EQ(runner.FieldText("PROD_NAME"), ":NOT_A_PARAM");
  EXPECT_EQ(runner.FieldText(0), "P001");
}

// A unit's savepoint is taken with its first write: a unit that writes
// nothing costs no statement, and going back from it undoes nothing, not
// the unit before it either.
TEST_F(StatementRunnerTest, ASavepointIsTakenWithTheFirstWriteOnly) {
  Connection& c = db.Conn();
  auto insert = [&](const char* id) {
    runner.Execute({"INSERT INTO PRODUCT (PROD_ID, STOCK_QTY) VALUES (:ID, 'Y')"}, {{"ID", Big5Text(id)}});
  };
  auto count = [&] {
    runner.Query({"SELECT COUNT(*) AS N FROM PRODUCT"});
    return runner.FieldText("N");
  };
  c.BeginWork();
  c.Savepoint();
  insert("P1");  // the first unit writes
  const auto before = c.Stats().writes;
  c.Savepoint();  // the second writes nothing
  c.RollbackToSavepoint();
  EXPECT_EQ(c.Stats().writes, before);  // no statement at all
  c.Savepoint();
  insert("P2");
  c.RollbackToSavepoint();                  // the third is undone, alone
  EXPECT_EQ(c.Stats().writes, before + 3);  // its savepoint, its insert, the way back
  c.CommitWork();
  EXPECT_EQ(count(), "1");
}

// A unit's one write, atomic by itself, stands or leaves nothing without
// a savepoint; one that follows other writes goes under the savepoint.
TEST_F(StatementRunnerTest, AUnitsLastWriteNeedsNoSavepointOfItsOwn) {
  Connection& c = db.Conn();
  const Params p1{{"ID", Big5Text("P1")}}, p2{{"ID", Big5Text("P2")}};
  const char* insert = "INSERT INTO PRODUCT (PROD_ID, STOCK_QTY) VALUES (:ID, 'Y')";
  auto count = [&] {
    runner.Query({"SELECT COUNT(*) AS N FROM PRODUCT"});
    return runner.FieldText("N");
  };
  c.BeginWork();
  c.Savepoint();
  auto before = c.Stats().writes;
  c.ExecuteLastOfUnit(insert, p1);
  EXPECT_EQ(c.Stats().writes, before + 1);  // no savepoint
  EXPECT_THROW(c.RollbackToSavepoint(), std::logic_error);

  c.Savepoint();
  EXPECT_THROW(c.ExecuteLastOfUnit(insert, p1), DbError);  // a second P1
  c.RollbackToSavepoint();                                 // undoes nothing: the failed statement left nothing
  c.Savepoint();
  runner.Execute({insert}, p2);
  c.ExecuteLastOfUnit("DELETE FROM PRODUCT WHERE PROD_ID = 'P1'", {});
  c.RollbackToSavepoint();  // both undone, under the savepoint taken with the first
  c.CommitWork();
  EXPECT_EQ(count(), "1");
  runner.Query({"SELECT PROD_ID FROM PRODUCT"});
  EXPECT_EQ(runner.FieldText("PROD_ID"), "P1");
}

TEST_F(StatementRunnerTest, MissingParameterValueIsAnError) {
  EXPECT_THROW(runner.Query({"SELECT PROD_ID FROM PRODUCT WHERE PROD_ID = :PROD_ID"}), DbError);
}

TEST_F(StatementRunnerTest, EmptyResultReadsNullAndEmptyForEveryField) {
  runner.Query({"SELECT PROD_ID, FIRST_COST FROM PRODUCT WHERE PROD_ID = 'none'"});
  EXPECT_TRUE(runner.FieldIsNull("PROD_ID"));
  EXPECT_TRUE(runner.FieldIsNull(0));
  EXPECT_TRUE(runner.FieldIsNull("FIRST_COST"));
  EXPECT_EQ(runner.FieldText("FIRST_COST"), "");
  EXPECT_EQ(runner.FieldText(0), "");
  EXPECT_THROW(runner.FieldValue("FIRST_COST"), DbError);  // no number to convert
  EXPECT_THROW(runner.FieldText("NO_SUCH_FIELD"), DbError);
}

TEST_F(StatementRunnerTest, OnlyTheFirstRowIsKept) {
  db.Exec("INSERT INTO PRODUCT (PROD_ID) VALUES ('B')");
  db.Exec("INSERT INTO PRODUCT (PROD_ID) VALUES ('A')");
  runner.Query({"SELECT PROD_ID FROM PRODUCT ORDER BY PROD_ID"});
  EXPECT_EQ(runner.FieldText("PROD_ID"), "A");
}

TEST_F(StatementRunnerTest, Big5TextsPassUnchangedBothWays) {
  const Big5Text name = ToBig5("平均成本重置");
  runner.Execute({"INSERT INTO PRODUCT (PROD_ID, PROD_NAME, STOCK_QTY) VALUES ('X', :NAME, 'Y')"}, {{"NAME", name}});
  runner.Query({"SELECT PROD_NAME FROM PRODUCT WHERE PROD_NAME = '平均成本重置'"});
  EXPECT_EQ(runner.FieldText("PROD_NAME"), name);
  // The bytes stored are the Big5 ones: 2 per character.
  EXPECT_DOUBLE_EQ(db.Number("SELECT OCTET_LENGTH(PROD_NAME) FROM PRODUCT"), 12);
}

TEST_F(StatementRunnerTest, EachStatementIsCommittedOnItsOwn) {
  runner.Execute({"INSERT INTO PRODUCT (PROD_ID) VALUES ('C1')"});
  // Another attachment sees it at once.
  EXPECT_EQ(db.Text("SELECT COUNT(*) FROM PRODUCT"), "1");
  EXPECT_THROW(runner.Execute({"INSERT INTO PRODUCT (PROD_ID) VALUES ('C1')"}), DbError);  // key violation
  runner.Execute({"INSERT INTO PRODUCT (PROD_ID) VALUES ('C2')"});
  EXPECT_EQ(db.Text("SELECT COUNT(*) FROM PRODUCT"), "2");
}

TEST_F(StatementRunnerTest, DatabaseErrorsCarryTheDatabaseMessage) {
  try {
    runner.Execute({"UPDATE NO_SUCH_TABLE SET A = 1"});
    FAIL();
  } catch (const DbError& e) {
    EXPECT_NE(std::string(e.what()).find("NO_SUCH_TABLE"), std::string::npos) << e.what();
  }
}

TEST_F(StatementRunnerTest, NumericColumnsReadAsNumbersAndText) {
  db.Exec("INSERT INTO PRODUCT (PROD_ID, BEFORE_QTY, FIRST_COST) VALUES ('N', 10.5, 0.1)");
  runner.Query({"SELECT BEFORE_QTY, FIRST_COST, CAST(NULL AS INTEGER) AS NOTHING FROM PRODUCT"});
  EXPECT_DOUBLE_EQ(runner.FieldValue("BEFORE_QTY"), 10.5);
  EXPECT_EQ(runner.FieldText("BEFORE_QTY"), "10.5");
  EXPECT_EQ(runner.FieldText("FIRST_COST"), "0.1");
  EXPECT_TRUE(runner.FieldIsNull("NOTHING"));
}

// A failing statement says what kind of failure it was, Firebird's codes,
// the statement, and the step each caller names on the way up.
TEST_F(StatementRunnerTest, DatabaseErrorsCarryCategoryCodesAndContext) {
  db.Exec("INSERT INTO PRODUCT (PROD_ID) VALUES ('P1')");
  db.Exec("CREATE EXCEPTION NO_P3 'P3 refused'");
  db.Exec(
      "CREATE TRIGGER PRODUCT_NO_P3 FOR PRODUCT BEFORE INSERT AS BEGIN "
      "IF (NEW.PROD_ID = 'P3') THEN EXCEPTION NO_P3; END");
  struct Case {
    Lines statement;
    Params params;
    ErrorCategory category;
    long gds;
    const char* sqlState;
    const char* says;  // somewhere in the message
  };
  const Case cases[] = {
      {{"INSERT INTO PRODUCT (PROD_ID)", " VALUES ('P1')"},
       {},
       ErrorCategory::Constraint,
       isc_unique_key_violation,
       "23000",
       "PRODUCT"},
      {{"UPDATE NO_SUCH_TABLE SET A = 1"}, {}, ErrorCategory::Definition, isc_dsql_error, "42S02", "NO_SUCH_TABLE"},
      {{"UPDATE PRODUCT SET FIRST_COST = CAST('many' AS INTEGER)"},
       {},
       ErrorCategory::Data,
       isc_convert_error,
       "22018",
       "many"},
      {{"INSERT INTO PRODUCT (PROD_ID) VALUES ('P3')"}, {}, ErrorCategory::Other, isc_except, "HY000", "P3 refused"},
      {{"UPDATE PRODUCT SET FIRST_COST = :COST"},
       {{"COST", std::nan("")}},
       ErrorCategory::Data,
       0,
       "",
       "not a finite number"},
  };
  for (const Case& c : cases) {
    const std::string first = c.statement[0];
    try {
      InContext("trying the case", [&] { runner.Execute(c.statement, c.params); });
      ADD_FAILURE() << first;
    } catch (const DbError& e) {
      EXPECT_EQ(e.Category(), c.category) << first << ": " << CategoryName(e.Category());
      EXPECT_EQ(e.GdsCode(), c.gds) << first;
      EXPECT_EQ(e.SqlState(), c.sqlState) << first;
      EXPECT_NE(e.Message().find(c.says), std::string::npos) << e.what();
      EXPECT_EQ(e.Contexts(), (std::vector<std::string>{first, "trying the case"})) << e.what();
      const std::string what = e.what();
      EXPECT_EQ(what.rfind("trying the case: " + first + ": ", 0), 0u) << what;
      if (c.gds != 0) {
        EXPECT_TRUE(what.ends_with(" (gds " + std::to_string(c.gds) + ", SQLSTATE " + c.sqlState + ")")) << what;
      }
    }
  }
  EXPECT_EQ(db.Text("SELECT COUNT(*) FROM PRODUCT"), "1");
}

TEST(StatementContext, FirstLineShortAndWithoutAPassword) {
  EXPECT_EQ(StatementContext("\r\n  SELECT A\r\n  FROM B\r\n"), "SELECT A");
  EXPECT_EQ(StatementContext("CREATE USER CLERK PASSWORD 'Secret1'"), "CREATE USER CLERK PASSWORD …");
  const std::string longLine = "SELECT " + std::string(200, 'X');
  EXPECT_EQ(StatementContext(longLine), longLine.substr(0, 120) + " …");
  EXPECT_EQ(StatementContext(""), "");
}

}  // namespace
}  // namespace avgcost
