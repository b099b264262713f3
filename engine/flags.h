#pragma once
// The kinds of movement the engine recognises, as the Big5 bytes the
// database stores (their texts are in db/schema_contract.h).
#include "settings/big5.h"

namespace avgcost {

struct Flags {
  Big5Text purchase;        // 進貨
  Big5Text purchaseReturn;  // 進貨退回
  Big5Text assemblyOutput;  // 加工成品
  // Rows whose whole flag is one of these receive history costs.
  Big5Text salesDetail;        // 銷售子檔
  Big5Text salesReturnDetail;  // 銷退子檔
  Big5Text sale;               // 銷貨
  Big5Text saleReturn;         // 銷貨退回
  Big5Text storeSale;          // 銷門市
  Big5Text storeSaleDetail;    // 銷門二

  static const Flags& Get();
};

}  // namespace avgcost
