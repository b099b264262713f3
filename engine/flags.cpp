#include "engine/flags.h"

#include "settings/big5.h"

namespace avgcost {

const Flags& Flags::Get() {
  static const Flags flags{ToBig5("進貨"),     ToBig5("進貨退回"), ToBig5("加工成品"),
                           ToBig5("銷售子檔"), ToBig5("銷退子檔"), ToBig5("銷貨"),
                           ToBig5("銷貨退回"), ToBig5("銷門市"),   ToBig5("銷門二")};
  return flags;
}

}  // namespace avgcost
