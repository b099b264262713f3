#pragma once
// Which products a run works on, in product id order.
#include <string>

#include "db/connection.h"
#include "db/result_set.h"
#include "engine/reset_options.h"

namespace avgcost {

// The statement and its parameters for the options; `productId` is the
// operator's product id as database bytes.
struct ProductSelection {
  Lines lines;
  Params params;
};
ProductSelection BuildProductSelection(const ResetOptions& options, const Big5Text& productId);

// The width of PRODUCT.PROD_ID in bytes.
inline constexpr std::size_t kProductIdBytes = 20;
// False for an id (database bytes) too long to equal any stored one.
bool ProductIdCanMatch(const Big5Text& productId);

void SelectProducts(Connection& connection, ResultSet& list, const ResetOptions& options, const Big5Text& productId);

}  // namespace avgcost
