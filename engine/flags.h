#pragma once
// The kinds of movement the engine recognises, as the Big5 bytes the
// database stores (their texts are in db/schema_contract.h).
#include <string>

namespace avgcost {

struct Flags {
  std::string purchase;        // 進貨
  std::string purchaseReturn;  // 進貨退回
  std::string assemblyOutput;  // 加工成品
  // Rows whose whole flag is one of these receive history costs.
  std::string salesDetail;        // 銷售子檔
  std::string salesReturnDetail;  // 銷退子檔
  std::string sale;               // 銷貨
  std::string saleReturn;         // 銷貨退回
  std::string storeSale;          // 銷門市
  std::string storeSaleDetail;    // 銷門二

  static const Flags& Get();
};

}  // namespace avgcost
