#pragma once
// The error of a run that cannot start or cannot go on.
#include <stdexcept>

namespace avgcost {

// What() is for the operator.
class RunError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

}  // namespace avgcost
