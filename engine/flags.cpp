#include "engine/flags.h"

#include "db/schema_contract.h"
#include "settings/big5.h"

namespace avgcost {

const Flags& Flags::Get() {
  using namespace contract;
  static const Flags flags{ToBig5(kFlagPurchase),    ToBig5(kFlagPurchaseReturn),    ToBig5(kFlagAssemblyOutput),
                           ToBig5(kFlagSalesDetail), ToBig5(kFlagSalesReturnDetail), ToBig5(kFlagSale),
                           ToBig5(kFlagSaleReturn),  ToBig5(kFlagStoreSale),         ToBig5(kFlagStoreSaleDetail)};
  return flags;
}

}  // namespace avgcost
