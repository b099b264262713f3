#pragma once
// The options of one reset run, as the operator set them.
#include <string>

namespace avgcost {

enum class ResetMode { General, AddCost };

// Any non-empty ADD_PROD setting, "0" included, selects the additional-cost
// variant.
inline ResetMode ModeFromAddProd(const std::string& addProd) {
  return addProd.empty() ? ResetMode::General : ResetMode::AddCost;
}

// Texts are UTF-8 as typed; dates in the edit's form "yyyy/mm/dd", with
// blanks where nothing was entered ("    /  /  ").
struct ResetOptions {
  bool specifiedDateOn = true;
  std::string specifiedDate;
  int condition = 0;  // 0: products with purchases or returns, 1: changed products
  std::string productId;
  bool stocktakeOn = false;
  std::string stocktakeText;
  bool historyOn = false;
  ResetMode mode = ResetMode::General;
  // Compute everything, write nothing: each product's writes are undone.
  bool preview = false;
};

}  // namespace avgcost
