/*
 * Turns short calls into rows of the stock tables, with one TestDatabase::Insert per call. Insert
 * commits before it returns, so each row stands in the database when the call ends, in the order
 * of the calls. Nothing is checked or linked here: a movement for a product that was never added
 * goes to the database as given. Columns that a method does not name are left out of the INSERT.
 */
#pragma once
// Short ways to put a product's history into a test database. Texts are
// UTF-8; the database receives Big5.
#include <string>

#include "support/test_database.h"

namespace avgcost::test {

class StoreHistory {
 public:
  explicit StoreHistory(TestDatabase& db) : db_(db) {}

  // Dates are plain text in the form of the default, 2024/01/01, and are passed on unconverted,
  // here and in the methods below.
  void Product(const std::string& id, double beforeQty, double firstCost, const std::string& stock = "Y",
               const std::string& chgDate = "2024/01/01") {
    db_.Insert("PRODUCT", {{"PROD_ID", id}, {"STOCK_QTY", stock}, {"BEFORE_QTY", beforeQty},
                           {"FIRST_COST", firstCost}, {"CHG_DATE", chgDate}});
  }
  // AMT is worked out from qty and netCost alone: 10 at 7 gives 70, whatever giveQty is. Two
  // purchases with the same key also share a MASTERBILLID.
  void Purchase(const std::string& id, const std::string& date, const std::string& key, double qty, double netCost,
                double giveQty = 0, double stdCost = 0, const std::string& flag = "進貨") {
    db_.Insert("INSTORAGE_SUB", {{"PROD_ID", id}, {"BILL_DATE", date}, {"KEYINTIME", key}, {"FLAG", flag},
                                 {"MASTERBILLID", "B" + key}, {"BILL_KIND", "一般"}, {"QTY", qty},
                                 {"GIVE_QTY", giveQty}, {"NET_COST", netCost}, {"STD_COST", stdCost},
                                 {"AMT", qty * netCost}, {"ADD_COST", 0.0}, {"ADD_AMT", 0.0}});
  }
  // STD_COST repeats netCost, while Purchase takes it as an argument of its own that defaults to
  // 0.
  void PurchaseReturn(const std::string& id, const std::string& date, const std::string& key, double qty,
                      double netCost, const std::string& flag = "進貨退回") {
    db_.Insert("INSTORAGEBK_SUB", {{"PROD_ID", id}, {"BILL_DATE", date}, {"KEYINTIME", key}, {"FLAG", flag},
                                   {"QTY", qty}, {"GIVE_QTY", 0.0}, {"NET_COST", netCost}, {"STD_COST", netCost},
                                   {"ADD_COST", 0.0}, {"ADD_AMT", 0.0}});
  }
  // The amount is the caller's and is not worked out from the quantity, so a test can pair any two
  // figures.
  void Sale(const std::string& id, const std::string& date, const std::string& key, double qty, double amt,
            const std::string& flag = "銷貨") {
    db_.Insert("SAL_SUB", {{"PROD_ID", id}, {"BILL_DATE", date}, {"KEYINTIME", key}, {"FLAG", flag},
                           {"QTY", qty}, {"GIVE_QTY", 0.0}, {"AMT", amt}});
  }
  // qty and amt are stored with the sign they come with; nothing is negated for a return.
  void SaleReturn(const std::string& id, const std::string& date, const std::string& key, double qty, double amt) {
    db_.Insert("SALBK_SUB", {{"PROD_ID", id}, {"BILL_DATE", date}, {"KEYINTIME", key}, {"FLAG", "銷貨退回"},
                             {"QTY", qty}, {"GIVE_QTY", 0.0}, {"AMT", amt}});
  }
  // Has no KEYINTIME, so nothing written here puts two sales of one day in order.
  void StoreSale(const std::string& id, const std::string& date, double qty, double amt) {
    db_.Insert("POS_SUB", {{"PROD_ID", id}, {"SAL_DATE", date}, {"SAL_QTY", qty}, {"AMT", amt}});
  }
  void StoreSaleDetail(const std::string& id, const std::string& dProdId, const std::string& date, double qty) {
    db_.Insert("POS_SUB_DET", {{"PROD_ID", id}, {"D_PROD_ID", dProdId}, {"SAL_DATE", date}, {"T_SALQTY", qty}});
  }
  // isReturn picks the table and the FLAG together, so that the two always match.
  void SaleDetail(const std::string& id, const std::string& dProdId, const std::string& date, const std::string& key,
                  double qty, bool isReturn = false) {
    db_.Insert(isReturn ? "SALBK_SUB_DET" : "SAL_SUB_DET",
               {{"PROD_ID", id}, {"D_PROD_ID", dProdId}, {"BILL_DATE", date}, {"KEYINTIME", key},
                {"FLAG", isReturn ? "銷退子檔" : "銷售子檔"}, {"T_SALQTY", qty}});
  }
  // Shares CHGQTY_SUB with StocktakeLine, but fills E_QTY and leaves NOW_QTY and AVG_COST at 0;
  // the bill number starts with ADJ.
  void Adjustment(const std::string& id, const std::string& date, const std::string& key, double eQty) {
    db_.Insert("CHGQTY_SUB", {{"MASTERBILLID", "ADJ" + key}, {"PROD_ID", id}, {"BILL_DATE", date},
                              {"KEYINTIME", key}, {"E_QTY", eQty}, {"NOW_QTY", 0.0}, {"AVG_COST", 0.0}});
  }
  // The bill number comes from the date alone: 2024/01/31 gives ST2024/01/31. A StocktakeLine
  // belongs to this document only if it is given the same date text.
  void StocktakeDocument(const std::string& date) {
    db_.Insert("CHGQTY_MASTER", {{"MASTERBILLID", "ST" + date}, {"BILL_DATE", date}});
  }
  void StocktakeLine(const std::string& id, const std::string& date, const std::string& key, double nowQty,
                     double avgCost) {
    db_.Insert("CHGQTY_SUB", {{"MASTERBILLID", "ST" + date}, {"PROD_ID", id}, {"BILL_DATE", date},
                              {"KEYINTIME", key}, {"E_QTY", 0.0}, {"NOW_QTY", nowQty}, {"AVG_COST", avgCost}});
  }
  // The direction chooses the table only; both get the same columns, and qty keeps its sign.
  void Transfer(const std::string& id, const std::string& date, const std::string& key, double qty, double amt,
                bool in) {
    db_.Insert(in ? "TRNIN_SUB" : "TRNOUT_SUB",
               {{"PROD_ID", id}, {"BILL_DATE", date}, {"KEYINTIME", key}, {"QTY", qty}, {"AMT", amt}});
  }
  void AssemblyOutput(const std::string& id, const std::string& date, const std::string& key, double qty,
                      double stdAmt) {
    db_.Insert("ASMPROD_TARSUB", {{"PROD_ID", id}, {"BILL_DATE", date}, {"KEYINTIME", key}, {"QTY", qty},
                                  {"T_STD_AMT", stdAmt}});
  }
  void AssemblyInput(const std::string& id, const std::string& date, const std::string& key, double qty) {
    db_.Insert("ASMPROD_SRCSUB",
               {{"PROD_ID", id}, {"BILL_DATE", date}, {"KEYINTIME", key}, {"FLAG", "加工原料"}, {"RU_QTY", qty}});
  }

 private:
  // Held by reference, so the database must outlive this object.
  TestDatabase& db_;
};

}  // namespace avgcost::test
